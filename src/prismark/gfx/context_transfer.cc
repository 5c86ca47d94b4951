// Maps, updates, copies and read-back.

#include <algorithm>

#include "prismark/gfx/vulkan/context_state.h"
#include "prismark/gfx/vulkan/texel_box.h"

namespace prismark::gfx {
namespace {

// A null texture fails here too, so callers may pass theirs in unchecked. The sample test matters
// because Vulkan lets neither a buffer-to-image copy nor a blit write a multisampled image.
bool CanUpload(const Texture* texture) {
  return texture && texture->desc().usage == Usage::kDefault && !texture->is_depth() &&
         texture->desc().samples == 1;
}

// Colour formats need not match, only their block layout. RGBA8_UNORM to R32_FLOAT passes with 4
// bytes a texel on both sides, while BC1_UNORM to RGBA16_FLOAT fails: both have 8 bytes a block,
// but the blocks are 4 and 1 texels wide. With depth on either side the formats must be equal. The
// usage of `dest` is not tested, which lets staging textures through.
bool CanCopy(const Texture& source, const Texture& dest) {
  const FormatInfo& from = GetFormatInfo(source.format());
  const FormatInfo& to = GetFormatInfo(dest.format());
  const bool same_texels =
      from.depth_stencil() || to.depth_stencil()
          ? from.format == to.format
          : from.block_bytes == to.block_bytes && from.block_size == to.block_size;
  return same_texels && source.desc().usage == Usage::kDefault &&
         source.desc().samples == dest.desc().samples;
}

// Scales the whole of level `dest_mip - 1` onto the whole of `dest_mip`, for all layers in one
// blit. `dest_mip` must be at least 1, as the subtraction would wrap at 0.
VkImageBlit HalvingBlit(const TextureDesc& desc, uint32_t dest_mip) {
  const auto corner = [&desc](uint32_t mip) {
    const MipInfo level = GetMipInfo(desc, mip);
    return VkOffset3D{static_cast<int32_t>(level.width), static_cast<int32_t>(level.height),
                      static_cast<int32_t>(level.depth)};
  };
  return {
      .srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, dest_mip - 1, 0, desc.layers()},
      .srcOffsets = {{}, corner(dest_mip - 1)},
      .dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, dest_mip, 0, desc.layers()},
      .dstOffsets = {{}, corner(dest_mip)},
  };
}

// For a texture that one command both reads and writes. `Require` is given the texture and no mip
// or layer, so a single state has to cover both uses.
constexpr ResourceState kCopyWithin = ResourceState::kCopySource | ResourceState::kCopyDest;

}  // namespace

// Takes a slice of the frame's heap and points the buffer at it. Nothing copies the earlier
// contents over, so the caller must write all that it needs after each map. An empty span means
// that there is nothing to write to.
std::span<uint8_t> Context::MapBuffer(Buffer* buffer) {
  if (!buffer) return {};
  if (buffer->desc().usage != Usage::kDynamic) {
    backend().Refuse(buffer->name(), "is not dynamic");
    return {};
  }
  DynamicHeap& heap = state_->heap;
  const auto slice = heap.Allocate(buffer->size());
  if (!slice) {
    buffer->mapped_frame_ = 0;
    // The exchange stores this frame's number, so only the first failure in a frame is reported,
    // however many buffers fail after it.
    if (std::exchange(state_->heap_full_frame, heap.frame()) != heap.frame()) {
      backend().Refuse(buffer->name(), "the frame's dynamic heap is used up");
    }
    return {};
  }
  buffer->mapped_frame_ = heap.frame();
  buffer->heap_offset_ = static_cast<uint32_t>(slice->offset);
  return {slice->data, buffer->size()};
}

// Tracks the bytes written since the last barrier as one half-open range, so that copies to
// separate parts need no barrier between them. After writes to [0, 16) and [64, 80) the range is
// [0, 80). A write to [80, 96) just extends it, while one to [32, 48) goes through `Require` and
// restarts the range as [32, 48), although the gap was never written.
void Context::RequireCopyDest(Buffer* buffer, uint64_t offset, uint64_t size) {
  const uint64_t end = offset + size;
  if (buffer->GetState() == ResourceState::kCopyDest &&
      (end <= buffer->written_begin_ || offset >= buffer->written_end_)) {
    buffer->written_begin_ = std::min(buffer->written_begin_, offset);
    buffer->written_end_ = std::max(buffer->written_end_, end);
    return;
  }
  state_->barriers.Require(buffer, ResourceState::kCopyDest);
  buffer->written_begin_ = offset;
  buffer->written_end_ = end;
}

// Call this after recording the copy: the barrier must follow the write that it makes visible to
// the host. The stored submission number is what `MapForReading` compares with the queue's
// progress.
void Context::FinishReadBack(Buffer* staging) {
  state_->barriers.Require(staging, ResourceState::kHostRead);
  staging->last_copy_submission_ = backend().queue().next();
}

// The bytes go into upload memory before this returns, so the caller may reuse its own at once.
// The buffer itself changes only when the GPU runs the copy.
void Context::UpdateBuffer(Buffer* buffer, uint64_t offset, std::span<const uint8_t> bytes) {
  if (!buffer || buffer->desc().usage != Usage::kDefault ||
      !buffer->Contains(offset, bytes.size())) {
    backend().Refuse(buffer ? buffer->name() : "buffer", "cannot take this update");
    return;
  }
  // An empty update that passed the check ends here quietly, since Vulkan allows no copy of zero
  // bytes. Running out of upload memory also drops the update with nothing recorded.
  const auto source = bytes.empty() ? std::nullopt : state_->uploads.Allocate(bytes.size());
  if (!source) return;
  std::memcpy(source->data, bytes.data(), bytes.size());
  RequireCopyDest(buffer, offset, bytes.size());
  const VkBufferCopy copy{source->offset, offset, bytes.size()};
  vkCmdCopyBuffer(OutsideRenderPass(), source->buffer, buffer->handle_, 1, &copy);
}

// Source and destination must differ because each is put into a state of its own, and the second
// `Require` would undo the first.
void Context::CopyBuffer(Buffer* source, uint64_t source_offset, Buffer* dest, uint64_t dest_offset,
                         uint64_t size) {
  if (!source || !dest || source->desc().usage != Usage::kDefault ||
      dest->desc().usage == Usage::kDynamic || source == dest ||
      !source->Contains(source_offset, size) || !dest->Contains(dest_offset, size)) {
    backend().Refuse(dest ? dest->name() : "buffer", "cannot take this copy");
    return;
  }
  if (size == 0) return;
  state_->barriers.Require(source, ResourceState::kCopySource);
  RequireCopyDest(dest, dest_offset, size);
  const VkBufferCopy copy{source_offset, dest_offset, size};
  // Vulkan forbids copy commands inside a render pass, which is why the transfers here get their
  // command buffer from `OutsideRenderPass`.
  vkCmdCopyBuffer(OutsideRenderPass(), source->handle_, dest->handle_, 1, &copy);
  if (dest->desc().usage == Usage::kStaging) FinishReadBack(dest);
}

// The barrier comes first because the command names the transfer-destination layout, and the image
// must be in it by then.
void Context::CopyToTexture(VkBuffer source, Texture* texture, const VkBufferImageCopy& copy) {
  state_->barriers.Require(texture, ResourceState::kCopyDest);
  vkCmdCopyBufferToImage(OutsideRenderPass(), source, texture->handle_,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
}

void Context::UpdateTexture(Texture* texture, const TextureRegion& region,
                            const TextureData& data) {
  const auto box = CanUpload(texture) ? ResolveRegion(texture->desc(), region) : std::nullopt;
  if (!box || !box->FitsIn(data)) {
    backend().Refuse(texture ? texture->name() : "texture", "cannot take this update");
    return;
  }
  const auto source = state_->uploads.Allocate(box->packed_bytes());
  if (!source) return;
  // Rows are packed tightly on the way into upload memory, so the pitches of `data` play no part
  // in the GPU copy.
  box->Pack(data, source->data);
  CopyToTexture(source->buffer, texture, box->BufferCopy(source->offset));
}

void Context::UpdateTexture(Texture* texture, const TextureRegion& region,
                            const BufferTexels& source) {
  const auto box = CanUpload(texture) ? ResolveRegion(texture->desc(), region) : std::nullopt;
  const auto bytes = box ? box->SpannedBytes(source.row_pitch, source.slice_pitch) : std::nullopt;
  // `bytes` exists only if `box` does, so testing it first makes the later uses of `box` valid.
  // Vulkan counts a row's length in texels, so a pitch must be whole blocks: for BC1_UNORM, with 8
  // bytes a block, 520 passes and 516 does not.
  if (!bytes || !source.buffer || source.buffer->desc().usage != Usage::kDefault ||
      !source.buffer->Contains(source.offset, *bytes) || source.offset % box->block_bytes != 0 ||
      source.row_pitch % box->block_bytes != 0) {
    backend().Refuse(texture ? texture->name() : "texture", "cannot take this update");
    return;
  }
  state_->barriers.Require(source.buffer, ResourceState::kCopySource);
  CopyToTexture(source.buffer->handle_, texture,
                box->BufferCopy(source.offset, source.row_pitch, source.slice_pitch));
}

void Context::CopyTexture(Texture* source, Texture* dest, const TextureRegion& from,
                          const TextureRegion& to) {
  std::optional<TexelBox> read, written;
  if (source && dest && CanCopy(*source, *dest)) read = ResolveRegion(source->desc(), from);
  if (read) {
    // The size always comes from the source region. Of `to` only the mip, layer and position
    // count, and any size set in it is ignored.
    const VkExtent3D size = read->extent;
    written = ResolveRegion(
        dest->desc(), {to.mip, to.layer, to.x, to.y, to.z, size.width, size.height, size.depth});
  }
  // Copies within one texture must go between different mips or layers. The same mip and layer is
  // refused even if the two regions do not overlap.
  if (!written || (source == dest && from.mip == to.mip && from.layer == to.layer)) {
    backend().Refuse(dest ? dest->name() : "texture", "cannot take this copy");
    return;
  }
  // The pixels of a staging texture live in a buffer, so the image barriers and image copy below
  // do not apply to it.
  if (dest->staging_) return CopyToStaging(source, *read, dest, *written);

  state_->barriers.Require(source, source == dest ? kCopyWithin : ResourceState::kCopySource);
  // For a copy within one texture this must be skipped, or it would replace the combined state
  // just asked for.
  if (source != dest) state_->barriers.Require(dest, ResourceState::kCopyDest);
  VkImageCopy copy{read->subresource, read->offset, written->subresource, written->offset,
                   read->extent};
  // The source's aspects can serve both sides because `CanCopy` demands equal formats as soon as
  // depth is involved.
  copy.srcSubresource.aspectMask = copy.dstSubresource.aspectMask = source->aspects();
  vkCmdCopyImage(OutsideRenderPass(), source->handle_, ImageLayout(*source, source->GetState()),
                 dest->handle_, ImageLayout(*dest, dest->GetState()), 1, &copy);
}

void Context::CopyToStaging(Texture* source, const TexelBox& from, Texture* dest,
                            const TexelBox& to) {
  const TexelBox whole = *ResolveRegion(dest->desc(), {});
  const uint32_t slice_bytes = whole.row_bytes * whole.rows;
  // Positions are in texels but rows are rows of blocks, hence the divisions. With 4-byte texels,
  // 400 bytes a row and 50 rows, position (10, 3, 1) gives 20000 + 1200 + 40 = 21240.
  // `MapForReading` hands out the same pitches, so the two must change together.
  const uint64_t offset = uint64_t{slice_bytes} * to.offset.z +
                          uint64_t{whole.row_bytes} * (to.offset.y / to.block_size) +
                          uint64_t{to.block_bytes} * (to.offset.x / to.block_size);
  const VkBufferImageCopy copy = from.BufferCopy(offset, whole.row_bytes, slice_bytes);
  Buffer* staging = dest->staging_;
  state_->barriers.Require(source, ResourceState::kCopySource);
  state_->barriers.Require(staging, ResourceState::kCopyDest);
  vkCmdCopyImageToBuffer(OutsideRenderPass(), source->handle_, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         staging->handle_, 1, &copy);
  FinishReadBack(staging);
}

void Context::GenerateMips(Texture* texture) {
  constexpr VkFormatFeatureFlags kBlit =
      VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT;
  // An unsuitable or null texture counts as having no features, so the one test below refuses it
  // as well.
  const VkFormatFeatureFlags features =
      CanUpload(texture) ? backend().FormatFeatures(texture->format()) : 0;
  if ((features & kBlit) != kBlit) {
    backend().Refuse(texture ? texture->name() : "texture", "its mip levels cannot be generated");
    return;
  }
  // Vulkan allows a linear blit only for formats that report linear filtering.
  const VkFilter filter = features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT
                              ? VK_FILTER_LINEAR
                              : VK_FILTER_NEAREST;
  const VkImageLayout layout = ImageLayout(*texture, kCopyWithin);
  for (uint32_t mip = 1; mip < texture->desc().mip_levels; ++mip) {
    // Asked for again in each round, because each blit reads the level that the one before it
    // wrote.
    state_->barriers.Require(texture, kCopyWithin);
    const VkImageBlit blit = HalvingBlit(texture->desc(), mip);
    vkCmdBlitImage(OutsideRenderPass(), texture->handle_, layout, texture->handle_, layout, 1,
                   &blit, filter);
  }
}

// Never waits. A wrong resource is reported, but a copy still under way just gives an empty span,
// and the caller should try again later. If the last copy belongs to submission 12, the data
// appears once `Poll` returns 12 or more. A new copy into the same buffer makes it unreadable
// again until that one is done.
std::span<const uint8_t> Context::MapForReading(Buffer* staging) {
  if (!staging || !staging->read_back_) {
    backend().Refuse(staging ? staging->name() : "read-back", "is no staging resource");
    return {};
  }
  if (staging->last_copy_submission_ > backend().queue().Poll()) return {};
  return {staging->read_back_, staging->size()};
}

TextureData Context::MapForReading(Texture* staging) {
  // A null texture and one without a staging buffer both arrive as null and are refused there.
  const auto bytes = MapForReading(staging ? staging->staging_.get() : nullptr);
  if (bytes.empty()) return {};
  const TexelBox whole = *ResolveRegion(staging->desc(), {});
  return {bytes.first(whole.packed_bytes()), whole.row_bytes, whole.row_bytes * whole.rows};
}

}  // namespace prismark::gfx
