/*
 * Supplies a draw with its constants, textures and samplers as descriptor sets, and uploads
 * constants again only when they may have changed. Register writes and new frames clear bits in
 * up_to_date_; UpdateBindings then refills the buffers whose bits are clear. A refilled buffer
 * lies at a new place, which also retires the current constants set. AcquireSamplers must run
 * before UpdateBindings for the same draw, because the texture sets are written from the samplers
 * it leaves in each stage.
 */
#include "qor/graphics/vulkan/processor/bindings.h"

#include <algorithm>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/graphics/constants/shader_constants.h"
#include "qor/graphics/vulkan/processor/system_constants.h"

namespace qor::graphics::vulkan {
namespace {

using ui::vulkan::VulkanUploadBufferPool;

// Constant buffers are bound as the descriptors' constants type says: uniform buffers, or storage
// buffers on devices that need them.
bool ConstantsInStorage(const Services& services) {
  return services.descriptors.constants_type() == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
}

VkBufferUsageFlags ConstantsUsage(const Services& services) {
  return ConstantsInStorage(services) ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT
                                      : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
}

// Buffer offsets in descriptors must be multiples of this limit, which differs between the two
// buffer types.
VkDeviceSize ConstantsAlignment(const Services& services) {
  const VulkanDevice::Properties& properties = services.device.properties();
  return ConstantsInStorage(services) ? properties.minStorageBufferOffsetAlignment
                                      : properties.minUniformBufferOffsetAlignment;
}

size_t UniformPageSize(const Services& services) {
  return AlignUp(VulkanUploadBufferPool::kDefaultPageSize, ConstantsAlignment(services));
}

}  // namespace

// Returns the record so that the caller can attach its buffer or image info. Only the pointer is
// kept, so that info must stay in place until vkUpdateDescriptorSets has run.
VkWriteDescriptorSet& Bindings::DescriptorWrites::Add(VkDescriptorSet set, uint32_t binding,
                                                      VkDescriptorType type,
                                                      size_t descriptor_count) {
  return records[count++] = {.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                             .dstSet = set,
                             .dstBinding = binding,
                             .descriptorCount = static_cast<uint32_t>(descriptor_count),
                             .descriptorType = type};
}

Bindings::Bindings(Services& services, Caches& caches, const RegisterFile& regs)
    : services_(services),
      caches_(caches),
      regs_(regs),
      uniform_pool_(services.device, ConstantsUsage(services), UniformPageSize(services)) {
  services_.submissions.AddObserver(*this);
}

// Marks every buffer stale before pages of completed frames are reclaimed. Otherwise
// constant_buffers_ could still point into a page that is handed out again.
void Bindings::OnFrameOpened() {
  up_to_date_.reset();
  uniform_pool_.Reclaim(services_.submissions.completed_frame());
}

void Bindings::OnFloatConstantsWritten(regno::Range written) {
  constexpr uint32_t kPerStage = xenos::kFloatConstantsPerStage;
  // Four registers make one constant, and end is exclusive. Registers 5 to 10 give first = 1 and
  // end = 10 / 4 + 1 = 3, so constants 1 and 2. The range must not be empty.
  const uint32_t first = (written.first - regno::kFloatConstants.first) / 4;
  const uint32_t end = (written.end() - 1 - regno::kFloatConstants.first) / 4 + 1;
  // The vertex constants come first and the pixel constants follow. If kPerStage is 256, a write
  // of constants 250 to 259 tests 250 to 255 for vertex and 0 to 3 for pixel.
  if (first < kPerStage) InvalidateIfRead(vertex_, first, std::min(end, kPerStage));
  if (end > kPerStage)
    InvalidateIfRead(pixel_, std::max(first, kPerStage) - kPerStage, end - kPerStage);
}

// A whole window of constants is written at once, so the stage's map is tested a word at a time.
void Bindings::InvalidateIfRead(const Stage& stage, uint32_t first, uint32_t end) {
  // float_map belongs to the shader last seen by UploadFloatConstants. Constants outside it can be
  // ignored, as a shader with another map causes a new upload anyway.
  if (AnyBitSet(stage.float_map, first, end)) up_to_date_.reset(stage.float_binding);
}

void Bindings::OnFetchConstantsWritten(regno::Range written) {
  up_to_date_.reset(spirv::kBindingFetchConstants);
  const auto bit_of = [](uint32_t index) {
    return uint64_t{1} << (index - regno::kFetchConstants.first) /
                              xenos::kTextureFetchConstantWords;
  };
  // Sets the bits from the first to the last fetch constant touched, even if only partly written:
  // for constants 2 to 4, 2 * 16 - 4 = 28, binary 11100. If the last bit is 63, the doubling wraps
  // to 0 and the subtraction still gives the right mask.
  caches_.textures().TextureFetchConstantsWritten(2 * bit_of(written.end() - 1) -
                                                  bit_of(written.first));
}

Bindings::SamplerResult Bindings::AcquireSamplers(const DrawState& draw) {
  SamplerResult result;
  AcquireSamplers(vertex_, draw.vertex_shader, result);
  AcquireSamplers(pixel_, draw.pixel_shader, result);
  return result;
}

void Bindings::AcquireSamplers(Stage& stage, const VulkanShader* shader, SamplerResult& result) {
  // Cleared before the shader is tested, so that a draw without one does not keep the samplers of
  // an earlier draw.
  stage.samplers.clear();
  if (!shader) return;
  VulkanTextureCache& textures = caches_.textures();
  for (const SpirvShader::SamplerBinding& binding : shader->host_sampler_bindings()) {
    bool overflowed = false;
    const VkSampler sampler =
        textures.UseSampler(textures.GetSamplerParameters(binding), overflowed);
    // Stored even when null, which keeps positions in step with the shader's bindings. An overflow
    // is counted apart from a failure, so the caller must check the result before going on to
    // UpdateBindings.
    stage.samplers.push_back({.sampler = sampler});
    result.overflowed += overflowed;
    result.failed |= !sampler && !overflowed;
  }
}

bool Bindings::UpdateBindings(const DrawState& draw, const PipelineLayout& layout) {
  UpdateSystemConstants(draw);
  if (!UploadConstants(draw)) return false;
  DescriptorWrites writes;
  // A new constants set becomes current only once it is written.
  VkDescriptorSet constants = sets_[spirv::kSetConstants];
  // The set is null if any constant buffer has moved. If a texture set then fails, sets_ keeps
  // that null and the next call writes a fresh set instead of binding an unwritten one.
  if ((!constants && !(constants = WriteConstantsSet(writes))) ||
      !WriteTransientTextureBindings(vertex_, draw.vertex_shader, layout.vertex_textures(),
                                     writes) ||
      !WriteTransientTextureBindings(pixel_, draw.pixel_shader, layout.pixel_textures(), writes)) {
    return false;
  }
  if (writes.count != 0) {
    const VulkanDevice& device = services_.device;
    device.functions().vkUpdateDescriptorSets(device.device(), writes.count, writes.records.data(),
                                              0, nullptr);
  }
  sets_[spirv::kSetConstants] = constants;
  sets_[spirv::kSetSharedMemoryAndEdram] = caches_.shared_memory_and_edram_set();
  services_.bound.BindGuestDescriptorSets(layout.GetPipelineLayout(), sets_);
  return true;
}

void Bindings::UpdateSystemConstants(const DrawState& draw) {
  const YuSystemConstants before = system_constants_;
  UpdateSystemConstantValues(regs_, draw, caches_.render_targets().config(), caches_.textures(),
                             services_.device.properties(), system_constants_);
  // The values are recomputed for each draw, and any differing byte makes the buffer stale.
  if (std::memcmp(&before, &system_constants_, sizeof(before)) != 0) {
    up_to_date_.reset(spirv::kBindingSystemConstants);
  }
}

// Stops at the first failure. Buffers already filled stay marked, so another try does not upload
// them again.
bool Bindings::UploadConstants(const DrawState& draw) {
  const auto upload_registers = [&](spirv::ConstantBinding binding, regno::Range range) {
    return UploadIfStale(binding, &regs_[range.first], range.count * sizeof(uint32_t));
  };
  return UploadIfStale(spirv::kBindingSystemConstants, &system_constants_,
                       sizeof(system_constants_)) &&
         UploadFloatConstants(vertex_, draw.vertex_shader) &&
         UploadFloatConstants(pixel_, draw.pixel_shader) &&
         upload_registers(spirv::kBindingBoolLoopConstants, regno::kBoolLoopConstants) &&
         upload_registers(spirv::kBindingFetchConstants, regno::kFetchConstants);
}

bool Bindings::UploadIfStale(spirv::ConstantBinding binding, const void* data, size_t size) {
  if (up_to_date_[binding]) return true;
  uint8_t* mapping = RequestUniformBuffer(binding, size);
  if (mapping) std::memcpy(mapping, data, size);
  return mapping != nullptr;
}

bool Bindings::UploadFloatConstants(Stage& stage, const VulkanShader* shader) {
  static constexpr ConstantRegisterMap kNothingRead;
  const ConstantRegisterMap& map = shader ? shader->constant_register_map() : kNothingRead;
  // Any buffer serves a shader that reads nothing.
  if (std::exchange(stage.float_map, map.float_bitmap) != map.float_bitmap &&
      map.float_count != 0) {
    up_to_date_.reset(stage.float_binding);
  }
  if (up_to_date_[stage.float_binding]) return true;
  uint8_t* mapping =
      RequestUniformBuffer(stage.float_binding, std::max(map.float_count, 1u) * kFloatConstantSize);
  if (mapping) PackFloatConstants(regs_, stage.type, map, mapping);
  return mapping != nullptr;
}

// Takes a new slice instead of overwriting the old one, which earlier draws may still read. The
// binding is marked current before it has data, so the caller must fill the mapping at once. On
// failure nothing changes.
uint8_t* Bindings::RequestUniformBuffer(spirv::ConstantBinding binding, size_t size) {
  const auto slice = uniform_pool_.Request(services_.submissions.current_frame(), size,
                                           ConstantsAlignment(services_));
  if (!slice) return nullptr;
  constant_buffers_[binding] = {slice->buffer, slice->offset, size};
  up_to_date_.set(binding);
  sets_[spirv::kSetConstants] = VK_NULL_HANDLE;
  return slice->mapping;
}

VkDescriptorSet Bindings::WriteConstantsSet(DescriptorWrites& writes) {
  const VkDescriptorSet set = services_.descriptors.AllocateConstantsDescriptor();
  if (!set) return VK_NULL_HANDLE;
  // The index is both the binding number and the ConstantBinding. Each buffer must have been
  // uploaded by now, which UploadConstants ensures.
  for (uint32_t i = 0; i < constant_buffers_.size(); ++i) {
    writes.Add(set, i, services_.descriptors.constants_type(), 1).pBufferInfo =
        &constant_buffers_[i];
  }
  return set;
}

bool Bindings::WriteTransientTextureBindings(Stage& stage, const VulkanShader* shader,
                                             TransientSetLayout& layout, DescriptorWrites& writes) {
  // Cleared first, so a stage without textures and samplers does not keep an earlier draw's set.
  VkDescriptorSet& set = sets_[stage.texture_set] = VK_NULL_HANDLE;
  if (!shader || (shader->host_texture_bindings().empty() && stage.samplers.empty())) return true;
  set = services_.descriptors.Allocate(layout);
  if (!set) return false;

  // Kept in the stage rather than in a local, because the writes point into it until
  // UpdateBindings submits them.
  stage.textures.clear();
  for (const SpirvShader::TextureBinding& binding : shader->host_texture_bindings()) {
    const VkImageView view = caches_.textures().GetActiveBindingOrNullImageView(
        binding.fetch_constant, binding.dimension, binding.is_signed);
    stage.textures.push_back({.imageView = view,
                              .imageLayout = view ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL
                                                  : VK_IMAGE_LAYOUT_UNDEFINED});
  }
  const auto add = [&](uint32_t binding, VkDescriptorType type, const auto& images) {
    if (!images.empty()) writes.Add(set, binding, type, images.size()).pImageInfo = images.data();
  };
  add(0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, stage.textures);
  // Samplers follow the textures: with three textures and two samplers the writes start at
  // bindings 0 and 3. Vulkan carries a write that exceeds its binding over into the next ones.
  add(stage.textures.size(), VK_DESCRIPTOR_TYPE_SAMPLER, stage.samplers);
  return true;
}

}  // namespace qor::graphics::vulkan
