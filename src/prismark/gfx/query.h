#pragma once

#include <optional>
#include <vector>

#include "prismark/gfx/object.h"
#include "prismark/gfx/vulkan/fifo.h"

namespace prismark::gfx {

enum class QueryType : uint8_t { kOcclusion, kDuration };

// Measures what lies between `Context::BeginQuery` and `EndQuery`, across render passes, flushes
// and frames. Beginning it again discards the earlier measurement. Renderer thread only.
class Query final : public Object {
 public:
  ~Query() override;

  QueryType type() const { return type_; }
  // Neither waits: they are empty until the GPU has finished the measured work.
  std::optional<uint64_t> GetSamples();
  std::optional<double> GetMilliseconds();

 private:
  friend class Context;
  friend class RenderDevice;

  Query(Backend* backend, std::string_view name, QueryType type)
      : Object(backend, name), type_(type) {}
  uint32_t AddSlot();
  void ReleaseSlots();
  bool Finished() const;

  QueryType type_;
  // One for each submission that an occlusion query spans; a duration's two timestamps.
  std::vector<uint32_t> slots_;
  bool open_ = false;
  uint64_t end_submission_ = 0;
};

// A counter that the GPU raises when it passes a `Context::EnqueueSignal`. Renderer thread only.
class Fence final : public Object {
 public:
  uint64_t GetCompletedValue();
  // Returns at once for a value whose signal has not been flushed.
  void Wait(uint64_t value);

 private:
  friend class Context;
  friend class RenderDevice;
  using Object::Object;

  struct Signal {
    uint64_t value;
    uint64_t submission;
  };

  Fifo<Signal> pending_;
  uint64_t completed_ = 0;
};

}  // namespace prismark::gfx
