#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace varnok {

// Decodes one XMA2 stream of one or two channels, on one thread.
class XmaDecoder {
 public:
  // Gets the decoded samples as they come: one plane of `frames` floats for each channel.
  using Sink = std::function<void(std::span<const float* const> planes, size_t frames)>;

  XmaDecoder(uint32_t channels, uint32_t rate, Sink sink);

  // False when not even the decoder's context could be made.
  bool has_context() const { return context_ != nullptr; }
  // Without this nothing else may be called.
  bool is_open() const { return is_open_; }
  // Takes whole packets; a short last one is padded. Damaged ones give no samples.
  void Feed(std::span<const uint8_t> packets);
  // Hands over what the decoder has held back.
  void Finish();

 private:
  struct Release {
    void operator()(AVCodecContext* context) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
  };

  bool Open(uint32_t channels, uint32_t rate);
  void Send(const AVPacket* packet);
  void Drain();

  Sink sink_;
  std::unique_ptr<AVCodecContext, Release> context_;
  std::unique_ptr<AVFrame, Release> frame_;
  std::unique_ptr<AVPacket, Release> packet_;
  bool is_open_;
};

}  // namespace varnok
