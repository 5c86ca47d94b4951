// Loading a texture: compute shaders untile and convert its levels into the scratch buffer, and one
// copy takes them from there into the image.
#include <atomic>
#include <cstddef>

#include "qor/base/bits.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/texture/load_layout.h"
#include "qor/graphics/vulkan/texture/cache.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using StoredLevel = TextureLoadLayout::StoredLevel;

// For the second pass, in which the scratch buffer is bound as source and destination at once.
constexpr BufferUse kComputeReadWrite{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                      VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};

const LoadShaderInfo& GetInfo(LoadShaderIndex shader) {
  return kLoadShaderInfo[static_cast<size_t>(shader)];
}

void LogTwoPassesOnce(xenos::TextureFormat format, bool is_signed) {
  // By signedness, a bit for each format.
  static std::atomic<uint64_t> float_fallback_log_mask[2];
  // The format's value is the bit position, so it must be below 64. fetch_or returns the mask from
  // before, so only the first call for a format and signedness finds the bit clear and logs.
  const uint64_t bit = uint64_t{1} << static_cast<uint32_t>(format);
  if ((float_fallback_log_mask[is_signed].fetch_or(bit) & bit) != 0) return;
  QOR_GPU_LOG_INFO("VulkanTextureCache: Using two-pass float fallback for format {} ({})",
                   FormatInfo::Get(format)->name, is_signed ? "signed" : "unsigned");
}

// The level as the second pass finds it: linear, in the host's byte order and where it is to stay.
StoredLevel InPlace(StoredLevel level) {
  TextureLoadConstants& constants = level.constants;
  constants.is_tiled = 0;
  constants.endianness = xenos::Endian::kNoSwap;
  constants.resolution_scale_x = constants.resolution_scale_y = 1;
  // Source and destination now have the same offset, pitch and rows, so each element is written
  // back where it was read and no group overwrites the input of another.
  constants.guest_offset = constants.host_offset;
  constants.guest_pitch = constants.host_pitch;
  constants.guest_slice_pitch_rows = level.host_rows;
  // Dispatch advances both offsets by these strides, so they must match for the later layers to
  // stay in place too.
  level.guest_layer_stride = level.host_layer_stride;
  return level;
}

}  // namespace

// Serves a single load: AcquireBuffers gathers all that can fail, and the steps after it only
// record commands. The layout computed in the constructor gives every step the same levels,
// offsets and copy regions.
class VulkanTextureCache::Load {
 public:
  Load(VulkanTextureCache& cache, VulkanTexture& texture, const TextureLoadRequest& request,
       LoadShaderIndex second_pass)
      : cache_(cache),
        services_(cache.services_),
        texture_(texture),
        request_(request),
        second_pass_(second_pass),
        layout_(request) {}

  bool Record();

 private:
  bool is_scaled() const { return request_.key.scaled_resolve; }

  bool AcquireBuffers();
  VkDescriptorSet Describe(const VkDescriptorBufferInfo& range) const;
  VkDescriptorSet DescribeSource(uint32_t address, uint32_t size) const;
  void BindSet(uint32_t index, VkDescriptorSet set) const;
  void Dispatch(LoadShaderIndex shader, const StoredLevel& level, bool in_place = false) const;
  void ConvertGuestData();
  void ConvertToFloats(LoadShaderIndex shader);
  void CopyToImage();

  VulkanTextureCache& cache_;
  Services& services_;
  VulkanTexture& texture_;
  // Refers to the caller's request, which must outlive this object.
  const TextureLoadRequest& request_;
  const LoadShaderIndex second_pass_;
  const TextureLoadLayout layout_;

  ScratchBufferLease scratch_;
  // The destination of the first pass, and both source and destination of the second.
  VkDescriptorSet scratch_set_ = VK_NULL_HANDLE;
  // This set and the next stay null for a part that the request does not load.
  VkDescriptorSet base_set_ = VK_NULL_HANDLE;
  VkDescriptorSet mips_set_ = VK_NULL_HANDLE;
};

// False comes only from AcquireBuffers, before any dispatch or copy of this load is recorded. The
// order is fixed: the second pass reads what the first wrote, and the copy takes the final words.
bool VulkanTextureCache::Load::Record() {
  if (!AcquireBuffers()) return false;
  ConvertGuestData();
  if (second_pass_ != LoadShaderIndex::kNone) ConvertToFloats(second_pass_);
  CopyToImage();
  return true;
}

bool VulkanTextureCache::Load::AcquireBuffers() {
  const TextureKey& key = request_.key;
  if (request_.load_base) {
    base_set_ = DescribeSource(key.base_address(), texture_.guest_base_size());
    if (base_set_ == VK_NULL_HANDLE) return false;
  }
  if (request_.load_mips) {
    mips_set_ = DescribeSource(key.mip_address(), texture_.guest_mips_size());
    if (mips_set_ == VK_NULL_HANDLE) return false;
  }
  // Describe has the same limit, but testing it here avoids taking a scratch buffer that could not
  // be bound.
  if (layout_.size() > services_.device.properties().maxStorageBufferRange) return false;
  scratch_ = services_.scratch.AcquireScratchGpuBuffer(layout_.size(), kComputeWrite);
  if (!scratch_) return false;
  scratch_set_ = Describe({scratch_.buffer(), 0, layout_.size()});
  return scratch_set_ != VK_NULL_HANDLE;
}

// Null means failure to the callers. maxStorageBufferRange is the device's limit on what one
// storage buffer descriptor may cover.
VkDescriptorSet VulkanTextureCache::Load::Describe(const VkDescriptorBufferInfo& range) const {
  if (range.range > services_.device.properties().maxStorageBufferRange) return VK_NULL_HANDLE;
  return services_.descriptors.WriteTransientStorageBuffers({&range, 1});
}

// The shader reads whole elements, so the length is rounded up to cover the last one: 100 bytes
// with 16-byte elements become 112. Scaled textures leave that rounding to GetScaledResolveRange.
VkDescriptorSet VulkanTextureCache::Load::DescribeSource(uint32_t address, uint32_t size) const {
  const uint32_t element_log2 = GetInfo(request_.load_shader).source_element_size_log2;
  if (is_scaled()) {
    const auto range = cache_.GetScaledResolveRange(address, size, element_log2);
    if (!range) return VK_NULL_HANDLE;
    return Describe({cache_.scaled_resolve_buffer(), range->offset, range->length});
  }
  const VkDeviceSize length = AlignUp(VkDeviceSize{size}, VkDeviceSize{1} << element_log2);
  // Checked after the rounding, which can itself carry the range past the end of physical memory.
  // The 64-bit length keeps a large size from wrapping.
  if (!xenos::IsInPhysicalMemory(address, length)) return VK_NULL_HANDLE;
  return Describe({cache_.shared_memory_.buffer(), address, length});
}

void VulkanTextureCache::Load::BindSet(uint32_t index, VkDescriptorSet set) const {
  services_.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE,
                                             cache_.load_pipelines_.layout(), index, 1, &set);
}

// Each array layer gets its own dispatch, and the slices of a 3D level are covered by the Z group
// count. The offsets advance in a local copy: a host offset of 4096 with a stride of 1024 gives
// 6144 for layer 2.
void VulkanTextureCache::Load::Dispatch(LoadShaderIndex shader, const StoredLevel& level,
                                        bool in_place) const {
  TextureLoadConstants constants = level.constants;
  for (uint32_t layer = 0; layer < layout_.layer_count(); ++layer) {
    // Each such dispatch reads and writes the one binding that the one before it wrote.
    if (in_place) {
      // Both uses are equal, so skipping has to be turned off for the barrier to be issued at all.
      // Without it a dispatch could run before the writes of the previous one are visible.
      services_.barriers.PushBufferMemoryBarrier(scratch_.buffer(), 0, VK_WHOLE_SIZE,
                                                 kComputeReadWrite, kComputeReadWrite,
                                                 /*skip_if_equal=*/false);
      services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
    }
    services_.commands.CmdVkPushConstants(cache_.load_pipelines_.layout(),
                                          VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(constants),
                                          &constants);
    services_.commands.CmdVkDispatch(GetInfo(shader).GetGroupCountX(constants.width_blocks),
                                     LoadShaderInfo::GetGroupCountY(constants.height_blocks),
                                     constants.depth);
    constants.guest_offset += level.guest_layer_stride;
    constants.host_offset += level.host_layer_stride;
  }
}

void VulkanTextureCache::Load::ConvertGuestData() {
  if (is_scaled()) {
    cache_.UseScaledResolveBufferForRead();
  } else {
    cache_.shared_memory_.Use(VulkanSharedMemory::Usage::kSourceRead);
  }
  // The barriers must be recorded before the dispatches that depend on them, and Vulkan allows no
  // dispatch inside a render pass.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);

  const LoadShaderIndex shader = request_.load_shader;
  services_.bound.BindExternalComputePipeline(cache_.load_pipelines_.Get(shader, is_scaled()));
  BindSet(TextureLoadPipelines::kDestinationSet, scratch_set_);
  VkDescriptorSet bound_source = VK_NULL_HANDLE;
  for (const StoredLevel& level : layout_.stored_levels()) {
    const VkDescriptorSet source = level.is_mip ? mips_set_ : base_set_;
    // The source is rebound only when it changes, so a base level followed by three mips takes two
    // binds, not four.
    if (std::exchange(bound_source, source) != source) {
      BindSet(TextureLoadPipelines::kSourceSet, source);
    }
    Dispatch(shader, level);
  }
}

// The data is linear by now, so the unscaled pipeline serves scaled textures too.
void VulkanTextureCache::Load::ConvertToFloats(LoadShaderIndex shader) {
  LogTwoPassesOnce(request_.key.format, request_.key.signed_separate);
  // Dispatch submits this barrier together with its own before the first layer, so the second pass
  // sees the finished output of the first.
  scratch_.Use(kComputeReadWrite);
  services_.bound.BindExternalComputePipeline(
      cache_.load_pipelines_.Get(shader, /*resolution_scaled=*/false));
  // Only the source is rebound. The destination set is still the scratch buffer from
  // ConvertGuestData, as both pipelines use the same layout.
  BindSet(TextureLoadPipelines::kSourceSet, scratch_set_);
  for (const StoredLevel& level : layout_.stored_levels()) {
    Dispatch(shader, InPlace(level), /*in_place=*/true);
  }
}

void VulkanTextureCache::Load::CopyToImage() {
  scratch_.Use(kTransferRead);
  texture_.MarkAsUsed();
  texture_.SetUsage(VulkanTexture::Usage::kLoadTarget);
  // One submission covers both the scratch buffer's change to a transfer source and the image's
  // change to a load target. It must precede the copy, which Vulkan also forbids inside a render
  // pass.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  services_.commands.CmdVkCopyBufferToImage(scratch_.buffer(), texture_.image(),
                                            util::kTransferDestination.layout,
                                            layout_.copies().size(), layout_.copies().data());
}

// The image format comes from the key: its signed half if that is separate and asked for, or if it
// is the only one. Returns false without a pipeline for the first pass, before any buffer is
// acquired.
bool VulkanTextureCache::LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool load_base,
                                                               bool load_mips) {
  const TextureKey& key = texture.key();
  const HostFormat& format = GetHostFormatPair(key).GetImageFormat(key);
  if (load_pipelines_.Get(format.load_shader, key.scaled_resolve) == VK_NULL_HANDLE) return false;
  const VkExtent2D scale = GetScale(key);
  const TextureLoadRequest request{key,
                                   texture.guest_layout(),
                                   format.load_shader,
                                   format.block_compressed,
                                   load_base,
                                   load_mips,
                                   scale.width,
                                   scale.height};
  // The temporary lives to the end of this statement, so its reference to the local request stays
  // valid throughout Record.
  return Load(*this, static_cast<VulkanTexture&>(texture), request, format.GetSecondPassShader())
      .Record();
}

}  // namespace qor::graphics::vulkan
