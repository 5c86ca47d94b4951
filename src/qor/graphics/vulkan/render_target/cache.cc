// Set-up of the render-target cache, and its update before a draw.
#include "qor/graphics/vulkan/render_target/cache.h"

#include <algorithm>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/render_target/dumps.h"
#include "qor/graphics/vulkan/render_target/path_choice.h"
#include "qor/graphics/vulkan/render_target/render_target.h"
#include "qor/graphics/vulkan/render_target/resolve_passes.h"
#include "qor/graphics/vulkan/render_target/transfers.h"

namespace qor::graphics::vulkan {

// The base class gets the guest state and the scale; every Vulkan object waits for Initialize, so
// a cache that was never initialised still destructs cleanly through null pointers.
VulkanRenderTargetCache::VulkanRenderTargetCache(const RegisterFile& register_file,
                                                 const memory::Memory& memory,
                                                 uint32_t draw_resolution_scale_x,
                                                 uint32_t draw_resolution_scale_y,
                                                 Services& services)
    : RenderTargetCache(register_file, memory, draw_resolution_scale_x, draw_resolution_scale_y),
      services_(services) {}

// The base destructor would be too late for this: descriptors_, to which the targets return their
// sets, is a member and is gone by then. After an earlier Shutdown the resets find null pointers
// and do nothing.
VulkanRenderTargetCache::~VulkanRenderTargetCache() { Shutdown(); }

// The configuration has to be settled first, because GetPath reads it and the objects created
// below are built from it. If no path can be chosen, nothing has been created yet and there is
// nothing to undo.
bool VulkanRenderTargetCache::Initialize(uint32_t shared_memory_binding_count) {
  const VulkanDevice& device = services_.device;
  // The usage flags ask for an image that is both drawn to and sampled. A format that the device
  // refuses reports no sample counts at all, rather than an error.
  const auto sample_counts = [&](VkFormat format) -> VkSampleCountFlags {
    VkImageFormatProperties properties{};
    const VkResult result = device.instance().functions().vkGetPhysicalDeviceImageFormatProperties(
        device.physical_device(), format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
        VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 0, &properties);
    return result == VK_SUCCESS ? properties.sampleCounts : 0;
  };
  const std::optional<RenderTargetConfig> config = ChooseRenderTargetPath(
      device.properties(),
      [&](VkFormat format) { return device.GetFormatProperties(format).optimalTilingFeatures; },
      sample_counts, shared_memory_binding_count);
  if (!config) return false;
  config_ = *config;
  // The assignment above replaces the whole structure, scale included, so the scale is filled in
  // after it and before the EDRAM buffer is sized.
  config_.scale_x = draw_resolution_scale_x();
  config_.scale_y = draw_resolution_scale_y();

  const bool is_host_path = GetPath() == Path::kHostRenderTargets;
  // The common objects come first, since both path-specific steps dereference them. A failure at
  // either step may leave some objects made, which Shutdown releases.
  if (!CreateCommonObjects() ||
      !(is_host_path ? CreateHostPathObjects() : CreateInterlockPathObjects())) {
    Shutdown();
    return false;
  }
  InitializeCommon();
  return true;
}

// Constructs the four objects, then initialises them in an order that matters: the EDRAM buffer
// needs the layout that the descriptors create. The chain stops at the first failure and leaves
// the clean-up to Initialize.
bool VulkanRenderTargetCache::CreateCommonObjects() {
  descriptors_ = std::make_unique<RenderTargetDescriptors>();
  edram_ =
      std::make_unique<EdramBuffer>(services_.barriers, GetPath() == Path::kPixelShaderInterlock
                                                            ? EdramBufferUsage::kFragmentReadWrite
                                                            : EdramBufferUsage::kFragmentRead);
  resolve_passes_ = std::make_unique<ResolvePasses>(services_, config_, *edram_);
  render_passes_ = std::make_unique<RenderPasses>(services_, *this, config_);
  // The buffer receives the product of the scales, so a scale of 2 by 3 passes 6.
  return descriptors_->Initialize(services_.device) &&
         edram_->Initialize(services_.device, config_.scale_x * config_.scale_y,
                            descriptors_->storage_buffer_layout()) &&
         resolve_passes_->CreateCopyPipelines(*descriptors_);
}

// Leaves transfers_ and dumps_ set, which the other methods test to tell whether there are host
// images to look after.
bool VulkanRenderTargetCache::CreateHostPathObjects() {
  transfers_ =
      std::make_unique<RenderTargetTransfers>(services_, *this, config_, *edram_, *render_passes_);
  dumps_ = std::make_unique<RenderTargetDumps>(services_, config_, *edram_);
  return transfers_->Initialize(*descriptors_) && dumps_->Initialize(*descriptors_);
}

bool VulkanRenderTargetCache::CreateInterlockPathObjects() {
  return resolve_passes_->CreateClearPipelines(*descriptors_) &&
         render_passes_->CreateInterlockPass();
}

// Objects go before those they were given references to: dumps and transfers before the render
// passes and the EDRAM buffer. The last update is forgotten first because it holds bare pointers
// to a framebuffer and to targets.
void VulkanRenderTargetCache::Shutdown() {
  last_update_ = LastUpdate();
  dumps_.reset();
  transfers_.reset();
  render_passes_.reset();
  resolve_passes_.reset();
  edram_.reset();
  // The targets give their descriptor sets back.
  ShutdownCommon();
  descriptors_.reset();
}

void VulkanRenderTargetCache::ClearCache() {
  // Without this, a next draw with the same key, pitch and target pointers could take up a
  // framebuffer that no longer exists.
  last_update_ = LastUpdate();
  render_passes_->ClearCache();
  RenderTargetCache::ClearCache();
}

void VulkanRenderTargetCache::CompletedSubmissionUpdated() {
  if (transfers_) transfers_->CompletedSubmissionUpdated();
}

void VulkanRenderTargetCache::EndSubmission() {
  if (transfers_) transfers_->EndSubmission();
}

uint32_t VulkanRenderTargetCache::GetMaxRenderTargetWidth() const {
  const VulkanDevice::Properties& limits = services_.device.properties();
  // A target is an image and also part of a framebuffer, so the tighter limit holds: 16384 for
  // images and 8192 for framebuffers gives 8192.
  return std::min(limits.maxImageDimension2D, limits.maxFramebufferWidth);
}

uint32_t VulkanRenderTargetCache::GetMaxRenderTargetHeight() const {
  const VulkanDevice::Properties& limits = services_.device.properties();
  return std::min(limits.maxImageDimension2D, limits.maxFramebufferHeight);
}

std::unique_ptr<RenderTargetCache::RenderTarget> VulkanRenderTargetCache::CreateRenderTarget(
    RenderTargetKey key) {
  // The key holds no height. It follows from the pitch and the sample count, so equal keys give
  // targets of equal size.
  return VulkanRenderTarget::Create(
      services_.device, config_, *descriptors_, key,
      GetRenderTargetHeight(key.pitch_tiles_at_32bpp, key.msaa_samples));
}

// For D24S8 the encoding differs when the host falls back to 32-bit float depth. The guest's float
// format is held as 32-bit float in any case, and matches only if shaders have already converted
// the depth to the guest's precision.
bool VulkanRenderTargetCache::IsHostDepthEncodingDifferent(
    xenos::DepthRenderTargetFormat format) const {
  return format == xenos::DepthRenderTargetFormat::kD24S8
             ? !config_.d24_unorm_supported
             : !config_.float24_depth_converted_in_shader;
}

void VulkanRenderTargetCache::RequestPixelShaderInterlockBarrier() {
  CommitEdramBufferShaderWrites(EdramBufferModificationStatus::kViaFragmentShaderInterlock);
}

void VulkanRenderTargetCache::CommitEdramBufferShaderWrites(EdramBufferModificationStatus status) {
  // The base class hears of a full barrier only when the buffer reports that the commit placed
  // one.
  if (edram_->CommitEdramBufferShaderWrites(status)) PixelShaderInterlockFullEdramBarrierPlaced();
}

bool VulkanRenderTargetCache::Update(bool is_rasterization_done,
                                     reg::RB_DEPTHCONTROL normalized_depth_control,
                                     uint32_t normalized_color_mask, const Shader& vertex_shader) {
  // The base class works out the targets and transfers that the host path reads back below, so it
  // has to run first. If it fails, last_update_ still describes the previous draw.
  if (!RenderTargetCache::Update(is_rasterization_done, normalized_depth_control,
                                 normalized_color_mask, vertex_shader)) {
    return false;
  }
  const auto surface = register_file().Get<reg::RB_SURFACE_INFO>();
  if (GetPath() == Path::kHostRenderTargets) return UpdateHostRenderTargets(surface);
  UpdateInterlock(surface);
  return true;
}

bool VulkanRenderTargetCache::UpdateHostRenderTargets(reg::RB_SURFACE_INFO surface) {
  const auto& targets = last_update_render_targets();
  // Transfers fill the targets with the EDRAM contents they take over, so they precede the draw's
  // own use of the attachments.
  transfers_->PerformTransfersAndResolveClears(targets, last_update_transfers());

  RenderPassKey key{.msaa_samples = surface.msaa_samples};
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    // Empty slots stay out of the key. Colour attachments are numbered from zero, so
    // kFirstColorSlot itself becomes 0.
    if (targets[slot]) key.Attach(targets[slot]->key(), slot - kFirstColorSlot);
  }
  const uint32_t pitch = edram::PitchTiles(surface.surface_pitch, surface.msaa_samples);
  // The framebuffer is looked up again only when something it depends on has changed. The key
  // alone can't tell, since two different targets may share a format and sample count; hence the
  // comparison of pointers.
  if (!last_update_.framebuffer || key != last_update_.render_pass_key ||
      pitch != last_update_.pitch_tiles_at_32bpp || targets != last_update_.render_targets) {
    const Framebuffer* framebuffer =
        render_passes_->GetHostRenderTargetsFramebuffer(key, pitch, targets);
    // Returning before the assignment keeps the last update whole, with its key and framebuffer
    // still belonging together.
    if (!framebuffer) return false;
    last_update_ = {key, pitch, targets, framebuffer};
  }

  // This stays outside the test above: even when the framebuffer is reused, a transfer or dump may
  // have put an image to another use since the last draw.
  for (RenderTarget* target : targets) {
    if (target) VulkanRenderTarget::From(target).UseAsAttachment(services_.barriers);
  }
  return true;
}

void VulkanRenderTargetCache::UpdateInterlock(reg::RB_SURFACE_INFO surface) {
  // The commit covers unordered writes made before this draw, which the interlock does not order
  // against the draw's accesses. The mark comes after it, so that it stands for this draw's own
  // writes, still to be committed later.
  edram_->UseEdramBuffer(EdramBufferUsage::kFragmentReadWrite);
  CommitEdramBufferShaderWrites(EdramBufferModificationStatus::kViaUnordered);
  edram_->MarkEdramBufferModified(EdramBufferModificationStatus::kViaFragmentShaderInterlock);
  // No attachment is added, so the sample count is chosen by the rule for passes without
  // attachments. One framebuffer serves all interlock draws, and nothing needs comparing.
  last_update_.render_pass_key = RenderPassKey{.msaa_samples = surface.msaa_samples};
  last_update_.framebuffer = &render_passes_->interlock_framebuffer();
}

bool VulkanRenderTargetCache::DumpRenderTargets(uint32_t base_tiles, uint32_t row_length_used,
                                                uint32_t rows, uint32_t pitch_tiles) {
  // With the interlock the buffer itself is what draws write, so it is already up to date and this
  // counts as success.
  if (!dumps_) return true;
  GetResolveCopyRectanglesToDump(base_tiles, row_length_used, rows, pitch_tiles, dump_rectangles_);
  return dumps_->Dump(dump_rectangles_, base_tiles, row_length_used, pitch_tiles);
}

}  // namespace qor::graphics::vulkan
