/*
 * Supplies index data for draws from three places: the guest memory mirror, a fixed built-in
 * buffer and a buffer of indices converted during the frame. Converted indices are written to CPU
 * staging memory, sent by UploadConverted and found again through a handle. UploadConverted has to
 * run after they are written and before their draw; EndFrame then drops them all.
 */
#include "prismark/draw/memory/primitives.h"

#include "qor/logging/log.h"

namespace prismark {

namespace xenos = qor::graphics::xenos;

bool HostGeometry::Draw(gfx::Context* context) const {
  if (!index_buffer) return context->Draw(count);
  context->SetIndexBuffer(index_buffer, index_type, index_offset);
  return context->DrawIndexed(count);
}

bool Primitives::Initialize() {
  // The primitive kinds declared unsupported here are left to the base class to turn into ones the
  // host can draw.
  if (!InitializeCommon(/*full_32bit_vertex_indices_supported=*/true,
                        /*triangle_fans_supported=*/false, /*line_loops_supported=*/false,
                        /*quad_lists_supported=*/false,
                        /*point_sprites_supported_without_vs_expansion=*/false,
                        /*rectangle_lists_supported_without_vs_expansion=*/false)) {
    return false;
  }
  converted_buffer_ = context_->device()->CreateBuffer({.name = "Prismark converted indices",
                                                        .size = kConvertedBytes,
                                                        .bind = gfx::Bind::kIndexBuffer,
                                                        .zeroed = false});
  staging_.resize(kConvertedBytes);
  return converted_buffer_ != nullptr;
}

bool Primitives::InitializeBuiltinIndexBuffer(size_t size_bytes,
                                              const std::function<void(void*)>& fill) {
  // `fill` writes into plain memory, whose contents the buffer receives on creation.
  std::vector<uint8_t> indexes(size_bytes);
  fill(indexes.data());
  builtin_buffer_ = context_->device()->CreateBuffer(
      {"Prismark built-in indices", size_bytes, gfx::Bind::kIndexBuffer}, indexes);
  return builtin_buffer_ != nullptr;
}

void* Primitives::RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format,
                                                                 uint32_t index_count,
                                                                 bool coalign_for_simd,
                                                                 uint32_t guest_address,
                                                                 uint64_t& handle) {
  // The extra bytes leave room for the shift below, which is always less than one alignment step.
  const uint64_t bytes =
      uint64_t{index_count} * xenos::GetIndexSize(format) + (coalign_for_simd ? kSimdAlignment : 0);
  uint32_t offset = qor::AlignUp(used_bytes_, sizeof(uint32_t));
  if (!qor::RangeFits(offset, bytes, kConvertedBytes)) {
    QOR_LOG_ERROR("[prismark] converted indices: the frame needs more than {} MB",
                  kConvertedBytes >> 20);
    return nullptr;
  }
  used_bytes_ = offset + bytes;
  if (coalign_for_simd) {
    // Gives the staging address the same remainder as the guest address. With an alignment of 16,
    // a guest address ending in C and a staging address ending in 4 move the offset on by 8.
    offset +=
        (guest_address - reinterpret_cast<uintptr_t>(staging_.data() + offset)) % kSimdAlignment;
  }
  // The handle is an index into offsets_ and not a byte offset, and holds until EndFrame.
  handle = offsets_.size();
  offsets_.push_back(offset);
  return staging_.data() + offset;
}

bool Primitives::UploadConverted() {
  // Sends only what was added since the last call: with 200 bytes uploaded and 300 used, bytes 200
  // to 299. False means that nothing was new.
  if (uploaded_bytes_ == used_bytes_) return false;
  context_->UpdateBuffer(converted_buffer_, uploaded_bytes_,
                         std::span(staging_).first(used_bytes_).subspan(uploaded_bytes_));
  uploaded_bytes_ = used_bytes_;
  return true;
}

std::optional<HostGeometry> Primitives::GetGeometry(const ProcessingResult& result) const {
  const auto indexed = [&result](gfx::Buffer* buffer, uint64_t offset) {
    const bool narrow = result.host_index_format == xenos::IndexFormat::kInt16;
    return HostGeometry{buffer, offset, narrow ? gfx::IndexType::kUint16 : gfx::IndexType::kUint32,
                        result.host_draw_vertex_count};
  };
  switch (result.index_buffer_type) {
    case ProcessedIndexBufferType::kNone:
      // Without a buffer, HostGeometry::Draw issues an unindexed draw of the same count.
      return indexed(nullptr, 0);
    case ProcessedIndexBufferType::kGuestDMA:
      // The mirror keeps each byte at its guest address, so that address serves as the offset.
      return indexed(mirror_.buffer(), result.guest_index_base);
    case ProcessedIndexBufferType::kHostConverted:
      return indexed(converted_buffer_, offsets_[result.host_index_buffer_handle]);
    case ProcessedIndexBufferType::kHostBuiltinForAuto:
    case ProcessedIndexBufferType::kHostBuiltinForDMA:
      return indexed(builtin_buffer_, result.host_index_buffer_handle);
  }
  return std::nullopt;
}

void Primitives::EndFrame() {
  ClearPerFrameCache();
  // The next frame writes over the staging memory from the start, so this frame's handles must no
  // longer be used.
  used_bytes_ = uploaded_bytes_ = 0;
  offsets_.clear();
}

}  // namespace prismark
