#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "prismark/gfx/context.h"

namespace prismark::grass {

// Brings one record at a time from the GPU, some frames late and without waiting.
template <typename Record>
class ReadBack {
 public:
  bool Initialize(gfx::RenderDevice* device, const std::string& name) {
    staging_ =
        device->CreateBuffer({.name = name, .size = sizeof(Record), .usage = gfx::Usage::kStaging});
    return staging_ != nullptr;
  }

  bool under_way() const { return due_frame_.has_value(); }

  void Request(gfx::Context* context, gfx::Buffer* source, uint64_t offset, uint64_t due_frame) {
    if (!staging_) return;
    context->CopyBuffer(source, offset, staging_, 0, sizeof(Record));
    due_frame_ = due_frame;
  }

  // Empty until it is due and has arrived.
  std::optional<Record> Take(gfx::Context* context, uint64_t frame) {
    if (!due_frame_ || frame < *due_frame_) return std::nullopt;
    const std::span<const uint8_t> bytes = context->MapForReading(staging_);
    if (bytes.empty()) return std::nullopt;
    due_frame_.reset();
    Record record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
  }

 private:
  gfx::Ref<gfx::Buffer> staging_;
  std::optional<uint64_t> due_frame_;
};

}  // namespace prismark::grass
