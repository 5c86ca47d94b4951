// The steps of a guest resolve: dump, copy to the destination, clear.
#include <algorithm>
#include <optional>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/memory/shared_memory.h"
#include "qor/graphics/vulkan/render_target/cache.h"
#include "qor/graphics/vulkan/render_target/dumps.h"
#include "qor/graphics/vulkan/render_target/resolve_passes.h"
#include "qor/graphics/vulkan/render_target/transfers.h"
#include "qor/graphics/vulkan/texture/cache.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using draw_util::ResolveCopyShaderIndex;
using draw_util::ResolveInfo;

// A rectangle of EDRAM tiles: each row takes `row_length_used` tiles, and rows start `pitch_tiles`
// apart. With base 10, pitch 20, length 5 and 2 rows, it covers tiles 10 to 14 and 30 to 34.
struct TileSpan {
  uint32_t base_tiles = 0;
  uint32_t row_length_used = 0;
  uint32_t rows = 0;
  uint32_t pitch_tiles = 0;
};

TileSpan GetSourceSpan(const ResolveInfo& info) {
  TileSpan span{.pitch_tiles = info.copy_edram_info().pitch_tiles};
  draw_util::GetResolveEdramTileSpan(info.copy_edram_info(), info.coordinate_info,
                                     info.height_div_8, span.base_tiles, span.row_length_used,
                                     span.rows);
  return span;
}

// The written extent may start past the base, and that gap counts too: base 0x1000, extent start
// 0x1400 and extent length 0x800 give 0x400 + 0x800 = 0xC00.
uint32_t GetLengthFromBase(const ResolveInfo& info) {
  return info.copy_dest_extent_start - info.copy_dest_base + info.copy_dest_extent_length;
}

// rb_color_clear has to be the low half, since that is the part a 32-bit surface takes: with
// rb_color_clear_lo at 0x11111111 and rb_color_clear at 0x22222222, the value is
// 0x1111111122222222.
uint64_t GetColorClearValue(const ResolveInfo& info) {
  return uint64_t{info.rb_color_clear_lo} << 32 | info.rb_color_clear;
}

// Where a copy goes: the shared memory or, with a resolution scale, the scaled resolve buffer.
class Destination {
 public:
  // `shader` indexes a table here, so kUnknown must be ruled out first, as CopyToGuest does.
  // `info` is kept by reference and has to outlive this object.
  Destination(const ResolveInfo& info, ResolveCopyShaderIndex shader, bool is_scaled,
              VulkanSharedMemory& shared_memory, VulkanTextureCache& texture_cache)
      : info_(info),
        alignment_log2_(draw_util::resolve_copy_shader_info[static_cast<size_t>(shader)]
                            .dest_element_size_log2),
        is_scaled_(is_scaled),
        shared_memory_(shared_memory),
        texture_cache_(texture_cache) {}

  // The bytes from the destination's base to the end of what is written.
  std::optional<VkDescriptorBufferInfo> Map() {
    const uint32_t length = GetLengthFromBase(info_);
    if (!is_scaled_) {
      return VkDescriptorBufferInfo{shared_memory_.buffer(), info_.copy_dest_base, length};
    }
    // Two ranges are needed: the one from the base is what the shader binds, while the written
    // extent alone is kept for the barrier. UseForWrite dereferences the latter, so with a scale
    // Map must have succeeded before it.
    const auto from_base =
        texture_cache_.GetScaledResolveRange(info_.copy_dest_base, length, alignment_log2_);
    scaled_extent_ = texture_cache_.GetScaledResolveRange(
        info_.copy_dest_extent_start, info_.copy_dest_extent_length, alignment_log2_);
    if (!from_base || !scaled_extent_) {
      QOR_GPU_LOG_ERROR(
          "VulkanRenderTargetCache: Failed to map scaled resolve destination range (base={:08X}, "
          "length={:08X})",
          info_.copy_dest_base, length);
      return std::nullopt;
    }
    return VkDescriptorBufferInfo{texture_cache_.scaled_resolve_buffer(), from_base->offset,
                                  from_base->length};
  }

  // The scaled buffer is committed from the base on, the same guest bytes that Map describes,
  // whereas the shared memory is requested for the written extent alone.
  bool MakeResident() {
    return is_scaled_ ? texture_cache_.EnsureScaledResolveMemoryCommitted(
                            info_.copy_dest_base, GetLengthFromBase(info_), alignment_log2_)
                      : shared_memory_.RequestRange(info_.copy_dest_extent_start,
                                                    info_.copy_dest_extent_length);
  }

  // Has to come before RecordCopy, which submits the pending barriers ahead of its dispatch.
  void UseForWrite() {
    if (is_scaled_) {
      texture_cache_.UseScaledResolveBufferForWrite(scaled_extent_->offset, scaled_extent_->length);
    } else {
      shared_memory_.Use(VulkanSharedMemory::Usage::kComputeWrite,
                         {info_.copy_dest_extent_start, info_.copy_dest_extent_length});
    }
  }

 private:
  const ResolveInfo& info_;
  const uint32_t alignment_log2_;
  const bool is_scaled_;
  VulkanSharedMemory& shared_memory_;
  VulkanTextureCache& texture_cache_;
  std::optional<VulkanTextureCache::ScaledResolveRange> scaled_extent_;
};

}  // namespace

// Copies first and clears second, because the clear overwrites the samples that the copy reads.
// The written range is reported only for a copy that was recorded.
bool VulkanRenderTargetCache::Resolve(const memory::Memory& memory,
                                      VulkanSharedMemory& shared_memory,
                                      VulkanTextureCache& texture_cache, uint32_t& written_address,
                                      uint32_t& written_length) {
  // Zeroed up front so that each early return reports nothing as written.
  written_address = written_length = 0;
  const bool is_host_path = GetPath() == Path::kHostRenderTargets;
  // The flag counts only for host render targets. A 16-bit format that the config keeps as a
  // signed float is exempt below, separately for two and for four channels.
  const bool snorm_is_truncated = is_host_path && !FLAGS_snorm16_render_target_full_range.Get();
  ResolveInfo info;
  if (!draw_util::GetResolveInfo(register_file(), memory, config_.scale_x, config_.scale_y,
                                 snorm_is_truncated && !config_.rg16_as_sfloat,
                                 snorm_is_truncated && !config_.rgba16_as_sfloat, info)) {
    return false;
  }
  // An empty rectangle is a success with nothing to do, and no dispatch of zero groups gets
  // recorded for it.
  if (info.coordinate_info.width_div_8 == 0 || info.height_div_8 == 0) return true;

  if (info.copy_dest_extent_length != 0) {
    const CopyResult result = CopyToGuest(info, shared_memory, texture_cache);
    // An abandoned resolve leaves out the clear as well, so the source keeps its contents. A
    // skipped copy still goes on to the clear.
    if (result == CopyResult::kResolveAbandoned) return false;
    if (result == CopyResult::kCopied) {
      written_address = info.copy_dest_extent_start;
      written_length = info.copy_dest_extent_length;
    }
  }
  if (info.IsClearingDepth() || info.IsClearingColor()) {
    // The clear goes to where the path keeps its samples: the host images or the EDRAM buffer.
    is_host_path ? ClearHostRenderTargets(info) : ClearEdramBuffer(info);
  }
  // Without a copy to make this is 0 == 0, so a resolve that just clears succeeds. A skipped copy
  // of 0x1000 bytes leaves 0 written and gives false, even though the clear was recorded.
  return written_length == info.copy_dest_extent_length;
}

VulkanRenderTargetCache::CopyResult VulkanRenderTargetCache::CopyToGuest(
    const ResolveInfo& info, VulkanSharedMemory& shared_memory, VulkanTextureCache& texture_cache) {
  ResolvePasses::Copy copy;
  copy.shader = info.GetCopyShader(config_.scale_x, config_.scale_y, copy.constants,
                                   copy.group_count_x, copy.group_count_y);
  if (copy.shader == ResolveCopyShaderIndex::kUnknown) return CopyResult::kSkipped;
  // The copy shaders read the EDRAM buffer, but on the host path the newest samples are in images,
  // so they are dumped into the buffer first.
  if (GetPath() == Path::kHostRenderTargets && !DumpResolveSource(info, copy.shader)) {
    QOR_GPU_LOG_ERROR("VulkanRenderTargetCache: Failed to dump host render targets for resolve");
    return CopyResult::kResolveAbandoned;
  }

  Destination destination(info, copy.shader, config_.IsScaled(), shared_memory, texture_cache);
  std::optional<VkDescriptorBufferInfo> range = destination.Map();
  if (!range) return CopyResult::kResolveAbandoned;
  // The guest chooses the base, so the binding starts a little earlier and the shader skips that.
  const VulkanDevice::Properties& limits = services_.device.properties();
  // Storage buffer offsets must be multiples of the device's alignment. With an alignment of 64,
  // an offset of 0x1234 leaves 0x34: the binding moves back to 0x1200, grows by 0x34 bytes, and
  // the shader starts 0x34 in. The remainder has to be taken before the offset changes.
  copy.constants.dest_base = range->offset % limits.minStorageBufferOffsetAlignment;
  range->offset -= copy.constants.dest_base;
  range->range += copy.constants.dest_base;
  // Checked after the widening, since the limit applies to the range as bound.
  if (range->range > limits.maxStorageBufferRange || !destination.MakeResident()) {
    QOR_GPU_LOG_ERROR(
        "VulkanRenderTargetCache: Failed to obtain the resolve destination memory region");
    return CopyResult::kSkipped;
  }
  copy.destination = services_.descriptors.WriteTransientStorageBuffers({&*range, 1});
  if (!copy.destination) return CopyResult::kSkipped;

  // Whatever can fail in this method is behind us, so a failed copy leaves neither a destination
  // barrier nor a dispatch. The range marked below is in guest addresses, with or without a scale.
  destination.UseForWrite();
  resolve_passes_->RecordCopy(copy);
  texture_cache.MarkRangeAsResolved(info.copy_dest_extent_start, info.copy_dest_extent_length);
  return CopyResult::kCopied;
}

bool VulkanRenderTargetCache::DumpResolveSource(const ResolveInfo& info,
                                                ResolveCopyShaderIndex shader) {
  // The direct attempt has done the dump itself when it returns true. On false, the general dump
  // below covers the same tiles.
  if (FLAGS_direct_host_resolve.Get() && TryResolveCopyDirectly(info, shader, config_.IsScaled())) {
    return true;
  }
  const TileSpan span = GetSourceSpan(info);
  return DumpRenderTargets(span.base_tiles, span.row_length_used, span.rows, span.pitch_tiles);
}

// Makes sure that every target under the resolve has its pipelines before anything is dumped.
bool VulkanRenderTargetCache::TryResolveCopyDirectly(const ResolveInfo& info,
                                                     ResolveCopyShaderIndex shader,
                                                     bool is_scaled) {
  // The layouts are optional: without both of them the caller falls back to the general dump.
  if (!resolve_passes_->HasDirectResolveLayouts()) return false;
  const TileSpan span = GetSourceSpan(info);
  GetResolveCopyDispatchesToDump(span.base_tiles, span.row_length_used, span.rows, span.pitch_tiles,
                                 dump_rectangles_, dump_dispatches_);
  // The direct pipeline is looked up only once the dump pipeline exists, so a target that cannot
  // be dumped adds no key to the direct ones.
  const auto has_pipelines = [&](const ResolveCopyDumpRectangle& rectangle) {
    const DumpPipelineKey key = DumpPipelineKey::For(rectangle.render_target->key());
    return dumps_->GetDumpPipeline(key) &&
           resolve_passes_->GetDirectResolvePipeline({key, shader, is_scaled});
  };
  // The order matters: nothing is recorded until every rectangle has passed, so a false from the
  // first two tests leaves the fallback a clean start. The test for emptiness is needed because
  // all_of is true for an empty list.
  return !dump_dispatches_.empty() && std::ranges::all_of(dump_rectangles_, has_pipelines) &&
         dumps_->Dump(dump_rectangles_, span.base_tiles, span.row_length_used, span.pitch_tiles);
}

// Index 0 is depth and index 1 is colour in the values, the targets and the transfers alike, and
// the three must stay in step.
void VulkanRenderTargetCache::ClearHostRenderTargets(const ResolveInfo& info) {
  const std::array<uint64_t, 2> values{info.rb_depth_clear, GetColorClearValue(info)};
  RenderTargetTransfers::Clears clears{.values = values};
  std::array<RenderTarget*, 2> targets;
  // This call supplies the rectangle, the targets and the transfers that the next one consumes, so
  // they are not to be used if it returns false.
  if (PrepareHostRenderTargetsResolveClear(info, clears.rectangle, targets[0], clear_transfers_[0],
                                           targets[1], clear_transfers_[1])) {
    transfers_->PerformTransfersAndResolveClears(targets, clear_transfers_, &clears);
  }
}

void VulkanRenderTargetCache::ClearEdramBuffer(const ResolveInfo& info) {
  // RecordClear expects the buffer to be in this use already and does not ask for it, unlike
  // RecordCopy.
  edram_->UseEdramBuffer(EdramBufferUsage::kComputeWrite);
  CommitEdramBufferShaderWrites(EdramBufferModificationStatus::kViaFragmentShaderInterlock);
  if (info.IsClearingDepth()) {
    resolve_passes_->RecordClear(info, info.depth_edram_info, info.rb_depth_clear);
  }
  // Both clears take their coordinates from the same `info`, so after a depth clear they need not
  // be pushed again. With colour alone nothing has pushed them yet, and the flag must be false.
  if (info.IsClearingColor()) {
    resolve_passes_->RecordClear(info, info.color_edram_info, GetColorClearValue(info),
                                 /*follows_clear=*/info.IsClearingDepth());
  }
  edram_->MarkEdramBufferModified();
}

}  // namespace qor::graphics::vulkan
