/*
 * Wraps FFmpeg's XMA2 decoder. Feed cuts its input into packets of fixed size, Send passes each to
 * FFmpeg, and Drain hands all frames that are ready to the sink, on the caller's thread. Finish
 * ends the stream and must be the last call.
 */
#include "varnok/files/audio/xma_decoder.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "qor/base/byte_order.h"

namespace varnok {
namespace {

constexpr size_t kPacketSize = 2048;
// The wave format's XMA2 extension, which begins with the number of streams.
constexpr int kFormatExtensionSize = 34;

}  // namespace

void XmaDecoder::Release::operator()(AVCodecContext* context) const {
  avcodec_free_context(&context);
}
void XmaDecoder::Release::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void XmaDecoder::Release::operator()(AVPacket* packet) const { av_packet_free(&packet); }

XmaDecoder::XmaDecoder(uint32_t channels, uint32_t rate, Sink sink)
    : sink_(std::move(sink)),
      context_(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_XMA2))),
      frame_(av_frame_alloc()),
      packet_(av_packet_alloc()),
      is_open_(context_ && frame_ && packet_ && Open(channels, rate)) {}

bool XmaDecoder::Open(uint32_t channels, uint32_t rate) {
  context_->sample_rate = rate;
  av_channel_layout_default(&context_->ch_layout, channels);
  context_->block_align = kPacketSize;
  // Belongs to the context, which frees it with av_free, so it must come from FFmpeg's own
  // allocator.
  context_->extradata =
      static_cast<uint8_t*>(av_mallocz(kFormatExtensionSize + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!context_->extradata) return false;
  context_->extradata_size = kFormatExtensionSize;
  // One stream; the other fields stay zero.
  qor::StoreLE<uint16_t>(context_->extradata, 1);
  return avcodec_open2(context_.get(), context_->codec, nullptr) == 0;
}

void XmaDecoder::Feed(std::span<const uint8_t> packets) {
  // FFmpeg may read past a packet's end and requires these further bytes, which stay zero.
  std::array<uint8_t, kPacketSize + AV_INPUT_BUFFER_PADDING_SIZE> buffer{};
  for (size_t at = 0; at < packets.size(); at += kPacketSize) {
    // Clears what the packet before left behind. Of 3000 bytes, the second packet gets 952,
    // followed by 1096 of filling.
    std::fill_n(buffer.begin(), kPacketSize, 0xFF);
    std::copy_n(&packets[at], std::min(kPacketSize, packets.size() - at), buffer.begin());
    packet_->data = buffer.data();
    packet_->size = kPacketSize;
    // The packet has no reference-counted buffer, so FFmpeg copies the data if it keeps it, and
    // the array can be used again.
    Send(packet_.get());
  }
}

// A null packet tells FFmpeg that the stream has ended, which releases the frames it still holds.
void XmaDecoder::Finish() { Send(nullptr); }

void XmaDecoder::Send(const AVPacket* packet) {
  // EAGAIN means that finished frames must be fetched first; the packet was not taken and is sent
  // again. Other errors are passed over, so a damaged packet does not end the sound.
  if (avcodec_send_packet(context_.get(), packet) == AVERROR(EAGAIN)) {
    Drain();
    avcodec_send_packet(context_.get(), packet);
  }
  Drain();
}

void XmaDecoder::Drain() {
  while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
    const auto planes = reinterpret_cast<const float* const*>(frame_->extended_data);
    // The planes belong to the frame, which the next receive reuses, so the sink must copy what it
    // wants to keep.
    sink_(std::span(planes, frame_->ch_layout.nb_channels), frame_->nb_samples);
  }
}

}  // namespace varnok
