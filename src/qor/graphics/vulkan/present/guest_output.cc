/*
 * Draws the guest's front buffer into the presenter's image through the current gamma ramp. Write
 * prefers compute, with FXAA as an optional second pass, and falls back to drawing a triangle when
 * the compute pipeline is missing. Both paths share the source descriptor set and the same frame:
 * BeginWriting moves the output image into a writable layout and EndWriting returns it to fragment
 * sampling. The intermediate FXAA image and the framebuffers outlive a call, and replaced ones are
 * retired instead of destroyed, as submitted work may still use them.
 */
#include "qor/graphics/vulkan/present/guest_output.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using PushConstants = PresentationResources::PushConstants;

constexpr VkFormat kFxaaSourceFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
// Has to agree with the local size of the compute shaders, or the dispatch covers too much or too
// little of the image.
constexpr VkExtent2D kGroupSize{16, 8};

constexpr ImageUse kWrittenByCompute{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                     VK_ACCESS_SHADER_WRITE_BIT, VK_IMAGE_LAYOUT_GENERAL};
constexpr ImageUse kSampledByCompute{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                     VK_ACCESS_SHADER_READ_BIT,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
constexpr ImageUse kDrawnTo{VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};

}  // namespace

// Scales the guest's size to the host's, rounding to nearest. A packet of 640 with 1280 unscaled
// and a host of 1920 gives (640 * 1920 + 640) / 1280 = 960. The product is taken in 64 bits so
// that it cannot overflow. A zero stands for an unknown value and drops out of the calculation.
// The clamp keeps a tiny size from vanishing: 1 of 1280 on a host of 320 rounds to 0 and becomes
// 1.
uint32_t GetActiveSize(uint32_t packet, uint32_t host, uint32_t unscaled) {
  const uint32_t wanted = packet ? packet : unscaled;
  if (host == 0) return wanted;
  if (wanted == 0) return host;
  if (unscaled == 0) return std::min(wanted, host);
  const uint64_t scaled = (uint64_t{std::min(wanted, unscaled)} * host + unscaled / 2) / unscaled;
  return std::clamp<uint64_t>(scaled, 1, host);
}

bool GuestOutput::Write(const Request& request, RefreshContext& context) {
  const bool fxaa = request.fxaa && PrepareFxaa(request);
  // Follows the effect really in use: if PrepareFxaa failed, the output is treated as plain gamma.
  context.SetIs8bpc(!request.pwl && !fxaa);
  // Written before a path is chosen, because both bind this set.
  WriteSet(frame_sets().source, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, request.front_buffer);
  if (resources_.compute_pipeline({request.pwl, fxaa, request.swap_red_blue})) {
    WriteWithCompute(request, fxaa, context);
    return true;
  }
  // Without a swap to make, the graphics path is an ordinary substitute and needs no message.
  if (request.swap_red_blue) {
    compute_rb_swap_fallback_missing_logged_(
        "Vulkan imageViewFormatSwizzle is unavailable and the swap source needs red/blue swizzle, "
        "but the compute fallback pipeline is unavailable; falling back to graphics presentation "
        "path");
  }
  return WriteWithGraphics(request, context);
}

// Checks everything FXAA needs before any command is recorded, so Write can still choose plain
// gamma. Both quality variants must exist, whichever the request wants. The pipelines are tested
// first, which avoids creating an image that could not be used.
bool GuestOutput::PrepareFxaa(const Request& request) {
  if (!resources_.compute_pipeline({request.pwl, /*luma=*/true, request.swap_red_blue}) ||
      !resources_.fxaa_pipeline(false) || !resources_.fxaa_pipeline(true)) {
    fxaa_pipelines_unavailable_logged_(
        "Vulkan FXAA swap effect requested but FXAA compute pipelines{} are unavailable, falling "
        "back to gamma only",
        request.swap_red_blue ? " (including RB-swap fallback)" : "");
    return false;
  }
  if (EnsureSwapFxaaSourceImage(request.size)) return true;
  fxaa_source_image_failed_logged_(
      "Failed to create the Vulkan FXAA source image, falling back to gamma-only presentation");
  return false;
}

bool GuestOutput::EnsureSwapFxaaSourceImage(VkExtent2D size) {
  if (fxaa_source_) {
    if (fxaa_source_->size.width == size.width && fxaa_source_->size.height == size.height) {
      return true;
    }
    // The exchange empties the member as well, so a failure below leaves no image of the old size
    // behind.
    services_.submissions.Retire(std::exchange(fxaa_source_, std::nullopt));
  }
  auto storage = util::CreateDedicatedAllocationImage(
      services_.device, util::Image2DInfo(kFxaaSourceFormat, size,
                                          VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT));
  if (!storage) return Fail("Failed to create the FXAA source image");
  Unique<VkImageView> view =
      util::CreateImageView2D(services_.device, storage->image.get(), kFxaaSourceFormat);
  if (!view) return Fail("Failed to create the FXAA source image view");
  // Stored once both image and view exist, so a set fxaa_source_ is complete.
  fxaa_source_ = FxaaSource{std::move(*storage), std::move(view), size};
  return true;
}

// Remembers the last use, so that the barrier starts from the layout and access the image was
// really left in, also from one frame to the next.
void GuestOutput::UseFxaaSource(const ImageUse& use) {
  services_.barriers.PushImageMemoryBarrier(fxaa_source_->storage.image.get(), util::WholeImage(),
                                            std::exchange(fxaa_source_->last_use, use), use);
}

void GuestOutput::WriteWithCompute(const Request& request, bool fxaa,
                                   const RefreshContext& context) {
  const PresentationResources::FrameSets& sets = frame_sets();
  BeginWriting(context, kWrittenByCompute);
  if (fxaa) UseFxaaSource(kWrittenByCompute);
  // With FXAA the gamma pass writes to the intermediate image, and the second pass fills the
  // output.
  WriteSet(sets.destination, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
           fxaa ? fxaa_source_->view.get() : context.image_view);
  // This shader takes only the size, the first member of the constants; the FXAA pass below takes
  // them all.
  Dispatch(resources_.compute_pipeline({request.pwl, fxaa, request.swap_red_blue}),
           resources_.compute_layout(),
           std::array{ramp_set(request.pwl), sets.source, sets.destination}, request.size,
           sizeof(PushConstants::size));
  if (fxaa) {
    // The second pass samples what the first wrote, so it has to wait for those writes and for the
    // layout change.
    UseFxaaSource(kSampledByCompute);
    // The second pass needs sets of its own: rewriting the first pass's sets now would change what
    // its recorded dispatch reads.
    WriteSet(sets.fxaa_source, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, fxaa_source_->view.get());
    WriteSet(sets.fxaa_destination, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, context.image_view);
    Dispatch(resources_.fxaa_pipeline(request.fxaa_extreme), resources_.fxaa_layout(),
             std::array{sets.fxaa_source, sets.fxaa_destination}, request.size,
             sizeof(PushConstants));
  }
  EndWriting(context, kWrittenByCompute);
}

void GuestOutput::Dispatch(VkPipeline pipeline, VkPipelineLayout layout,
                           std::span<const VkDescriptorSet> sets, VkExtent2D size,
                           uint32_t push_constants_size) {
  DeferredCommandBuffer& commands = services_.commands;
  // Puts pending image transitions ahead of the dispatch and ends any render pass, inside which a
  // dispatch is not allowed.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  services_.bound.BindExternalComputePipeline(pipeline);
  commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, sets.size(),
                                   sets.data());
  // The second member is the size of a texel in normalized coordinates.
  const PushConstants constants{size, {1.0f / size.width, 1.0f / size.height}};
  commands.CmdVkPushConstants(layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, push_constants_size,
                              &constants);
  // Rounds up so that partial groups cover the right and bottom edges: 1366 by 768 takes 86 by 96
  // groups.
  commands.CmdVkDispatch(DivRoundUp(size.width, kGroupSize.width),
                         DivRoundUp(size.height, kGroupSize.height), 1);
}

bool GuestOutput::WriteWithGraphics(const Request& request, const RefreshContext& context) {
  const auto [width, height] = request.size;
  const VkFramebuffer framebuffer = GetFramebuffer(context, request.size);
  if (!framebuffer) return Fail("Failed to create the Vulkan framebuffer for presentation");
  VkPipeline pipeline =
      resources_.graphics_pipeline({.pwl = request.pwl, .swap_red_blue = request.swap_red_blue});
  if (!pipeline) {
    // Goes on with the pipeline that does not swap, which shows red and blue exchanged but still
    // gives a picture.
    swap_rb_swap_fallback_missing_logged_(
        "Vulkan imageViewFormatSwizzle is unavailable and the swap source needs red/blue swizzle, "
        "but the graphics fallback RB-swap shader pipeline is unavailable");
    pipeline = resources_.graphics_pipeline({.pwl = request.pwl});
  }

  // Queued before the render pass begins, so that the layout change goes out ahead of it.
  BeginWriting(context, kDrawnTo);
  services_.barriers.SubmitBarriersAndEnterRenderTargetCacheRenderPass(
      {resources_.render_pass(), framebuffer, width, height});
  services_.bound.SetViewport({0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1});
  services_.bound.SetScissor({{0, 0}, request.size});
  services_.bound.BindExternalGraphicsPipeline(pipeline);
  const std::array sets{ramp_set(request.pwl), frame_sets().source};
  services_.commands.CmdVkBindDescriptorSets(
      VK_PIPELINE_BIND_POINT_GRAPHICS, resources_.graphics_layout(), 0, sets.size(), sets.data());
  // Three vertices with no vertex buffer bound here, so the vertex shader has to make the triangle
  // from the vertex index.
  services_.commands.CmdVkDraw(3, 1, 0, 0);
  EndWriting(context, kDrawnTo);
  return true;
}

// Looks the framebuffer up by image id and, on a miss, replaces the entry used longest ago. The
// size is not compared, so an id must stand for one image of one size.
VkFramebuffer GuestOutput::GetFramebuffer(const RefreshContext& context, VkExtent2D size) {
  auto entry = std::ranges::find(framebuffers_, context.image_id, &Framebuffer::image_id);
  if (entry == framebuffers_.end()) {
    entry = std::ranges::min_element(framebuffers_, {}, &Framebuffer::last_submission);
    services_.submissions.Retire(std::exchange(*entry, {}));
    entry->framebuffer =
        Create(services_.device,
               VkFramebufferCreateInfo{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                       .renderPass = resources_.render_pass(),
                                       .attachmentCount = 1,
                                       .pAttachments = &context.image_view,
                                       .width = size.width,
                                       .height = size.height,
                                       .layers = 1});
    // Returning before the id is recorded keeps this image from matching an entry without a
    // framebuffer.
    if (!entry->framebuffer) return VK_NULL_HANDLE;
    entry->image_id = context.image_id;
  }
  // Updated on a hit as well, as the choice of the entry to replace depends on it.
  entry->last_submission = services_.submissions.current_submission();
  return entry->framebuffer.get();
}

void GuestOutput::BeginWriting(const RefreshContext& context, const ImageUse& use) {
  ImageUse before = context.may_have_been_read ? util::kSampledByFragments : ImageUse{};
  // The undefined layout lets the driver discard the old contents, which are about to be
  // overwritten. The stages and access of earlier reads still count, so writing waits for them.
  before.layout = VK_IMAGE_LAYOUT_UNDEFINED;
  services_.barriers.PushImageMemoryBarrier(context.image, util::WholeImage(), before, use);
}

void GuestOutput::EndWriting(const RefreshContext& context, const ImageUse& use) {
  services_.barriers.PushImageMemoryBarrier(context.image, util::WholeImage(), use,
                                            util::kSampledByFragments);
}

// Takes effect at once, not in command order, so the set must not be in use by a frame still in
// flight. The layout given here must be the one that the barriers have put the image in when the
// shader runs: general for storage, read-only for sampling.
void GuestOutput::WriteSet(VkDescriptorSet set, VkDescriptorType type, VkImageView view) const {
  const VkDescriptorImageInfo image{
      type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER ? resources_.fxaa_sampler()
                                                        : VK_NULL_HANDLE,
      view,
      type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE ? VK_IMAGE_LAYOUT_GENERAL
                                               : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                   .dstSet = set,
                                   .descriptorCount = 1,
                                   .descriptorType = type,
                                   .pImageInfo = &image};
  services_.device.functions().vkUpdateDescriptorSets(services_.device.device(), 1, &write, 0,
                                                      nullptr);
}

}  // namespace qor::graphics::vulkan
