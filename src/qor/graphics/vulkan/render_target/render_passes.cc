/*
 * Builds render passes and framebuffers on demand and caches them by key. A framebuffer request
 * first looks in its own cache, then gathers the views and size into a PassTarget, and without
 * dynamic rendering also fetches the matching render pass and creates a Vulkan framebuffer.
 * CreateRenderPass and CreateFramebuffer must list attachments in the same order, depth first and
 * then colours by index. The interlock has a separate pass and framebuffer without attachments,
 * which ClearCache leaves alone.
 */
#include "qor/graphics/vulkan/render_target/render_passes.h"

#include <xxhash.h>

#include <algorithm>
#include <span>
#include <type_traits>
#include <vector>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/vulkan/render_target/creation.h"
#include "qor/graphics/vulkan/render_target/render_target.h"

namespace qor::graphics::vulkan {
namespace {

// Contents are loaded and stored, and the layout is the same at both ends, so the pass makes no
// transition and the image must already be in `layout`. The layout also tells whether there is a
// stencil to keep.
VkAttachmentDescription KeptAttachment(VkFormat format, VkSampleCountFlagBits samples,
                                       VkImageLayout layout) {
  const bool has_stencil = layout == kDepthStencilAttachmentUse.layout;
  return {
      .format = format,
      .samples = samples,
      .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
      .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
      .stencilLoadOp = has_stencil ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE,
      .stencilStoreOp =
          has_stencil ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE,
      .initialLayout = layout,
      .finalLayout = layout};
}

// A pass whose `use` is ordered against the same use before it and after it.
Unique<VkRenderPass> CreateOrderedPass(const VulkanDevice& device,
                                       std::span<const VkAttachmentDescription> attachments,
                                       VkSubpassDescription subpass, BufferUse use) {
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  const auto dependency = [&](uint32_t from, uint32_t to) {
    return VkSubpassDependency{
        from, to, use.stages, use.stages, use.access, use.access, VK_DEPENDENCY_BY_REGION_BIT};
  };
  // One dependency orders the pass after earlier work and the other orders later work after it,
  // both with the same stages and access.
  const std::array dependencies{dependency(VK_SUBPASS_EXTERNAL, 0),
                                dependency(0, VK_SUBPASS_EXTERNAL)};
  // A pass with no attachments and no other use has an empty stage mask, so its dependencies are
  // left out.
  return Create(device,
                VkRenderPassCreateInfo{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                       .attachmentCount = static_cast<uint32_t>(attachments.size()),
                                       .pAttachments = attachments.data(),
                                       .subpassCount = 1,
                                       .pSubpasses = &subpass,
                                       .dependencyCount = use.stages ? 2u : 0u,
                                       .pDependencies = dependencies.data()});
}

}  // namespace

size_t RenderPasses::FramebufferKey::Hasher::operator()(const FramebufferKey& key) const {
  // The hash reads the key's raw bytes, so padding would let equal keys hash differently. A new
  // field that brings in padding stops the build here.
  static_assert(std::has_unique_object_representations_v<FramebufferKey>);
  return XXH3_64bits(&key, sizeof(key));
}

bool RenderPasses::CreateInterlockPass() {
  // There are no attachments to order, so the dependencies cover the shader's own reads and writes
  // from the fragment stage.
  interlock_render_pass_ =
      CreateOrderedPass(services_.device, {}, {},
                        {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT});
  if (!CheckCreated(interlock_render_pass_,
                    "the fragment shader interlock render backend render pass")) {
    return false;
  }
  // A pitch of 0 asks for the largest surface, so this one framebuffer can serve draws of
  // different pitches.
  interlock_framebuffer_.target = SizePass(0, xenos::MsaaSamples::k1X);
  // Dynamic rendering needs no Vulkan framebuffer, and the size set above is enough.
  return services_.uses_dynamic_rendering ||
         CheckCreated(CreateFramebuffer(interlock_render_pass_.get(), interlock_framebuffer_),
                      "the fragment shader interlock render backend framebuffer");
}

VkRenderPass RenderPasses::GetHostRenderTargetsRenderPass(RenderPassKey key) {
  // Rejected before the lookup, so a bad sample count leaves no entry in the cache.
  if (!edram::IsValid(key.msaa_samples)) return VK_NULL_HANDLE;
  // A failed creation leaves an empty entry behind, so the same key gives null again without
  // another attempt or log line until ClearCache.
  const auto [entry, is_new] = render_passes_.try_emplace(ToWord(key));
  if (is_new) {
    entry->second = CreateRenderPass(key);
    CheckCreated(entry->second, "a render pass");
  }
  return entry->second.get();
}

Unique<VkRenderPass> RenderPasses::CreateRenderPass(RenderPassKey key) const {
  std::vector<VkAttachmentDescription> attachments;
  BufferUse all_uses;
  // Appends an attachment, adds its use to the pass's dependencies, and returns a reference to its
  // index. With depth and colours 0 and 2, the indices are 0, 1 and 2.
  const auto attach = [&](VkFormat format, const ImageUse& use) {
    attachments.push_back(KeptAttachment(format, config_.GetSampleCount(key), use.layout));
    all_uses.stages |= use.stages;
    all_uses.access |= use.access;
    return VkAttachmentReference{static_cast<uint32_t>(attachments.size() - 1), use.layout};
  };

  VkAttachmentReference depth{};
  if (key.depth_used) {
    depth = attach(config_.GetDepthVulkanFormat(key.depth_format), kDepthStencilAttachmentUse);
  }
  std::array<VkAttachmentReference, xenos::kMaxColorRenderTargets> colors;
  // Colours keep their guest index, so gaps have to be marked unused. With colours 0 and 2 the
  // mask is 0b101, the attachment count is 3, and entry 1 stays as filled here.
  colors.fill({VK_ATTACHMENT_UNUSED, kColorAttachmentUse.layout});
  for (uint32_t i = 0; i < colors.size(); ++i) {
    if (!key.IsColorUsed(i)) continue;
    const xenos::ColorRenderTargetFormat guest_format = key.GetColorFormat(i);
    const VkFormat format =
        key.color_uses_transfer_formats
            ? config_.GetColorOwnershipTransferVulkanFormat(guest_format, key.msaa_samples)
            : config_.GetColorVulkanFormat(guest_format);
    // A key from a storage file may name anything.
    if (format == VK_FORMAT_UNDEFINED) return {};
    colors[i] = attach(format, kColorAttachmentUse);
  }
  return CreateOrderedPass(services_.device, attachments,
                           {.colorAttachmentCount = key.GetColorAttachmentCount(),
                            .pColorAttachments = colors.data(),
                            .pDepthStencilAttachment = key.depth_used ? &depth : nullptr},
                           all_uses);
}

const Framebuffer* RenderPasses::GetHostRenderTargetsFramebuffer(RenderPassKey key,
                                                                 uint32_t pitch_tiles_at_32bpp,
                                                                 const Attachments& attachments) {
  // The pitch is narrowed to 16 bits to fit the key.
  FramebufferKey framebuffer_key{key, static_cast<uint16_t>(pitch_tiles_at_32bpp)};
  // An empty slot keeps a base of 0, just like a target at tile 0. The used bits in `key` tell the
  // two apart, so `key` has to describe these same attachments.
  for (size_t slot = 0; slot < attachments.size(); ++slot) {
    if (attachments[slot]) framebuffer_key.base_tiles[slot] = attachments[slot]->key().base_tiles;
  }
  if (const auto found = framebuffers_.find(framebuffer_key); found != framebuffers_.end()) {
    return &found->second;
  }

  const auto view = [&](uint32_t slot) -> VkImageView {
    if (!attachments[slot]) return VK_NULL_HANDLE;
    return VulkanRenderTarget::From(attachments[slot])
        .attachment_view(key.color_uses_transfer_formats);
  };
  Framebuffer framebuffer{.target = SizePass(pitch_tiles_at_32bpp, key.msaa_samples)};
  framebuffer.target.depth_stencil = view(RenderTargetCache::kDepthSlot);
  // The count runs up to the last used colour, so a gap before it gets a null view in the loop
  // below.
  framebuffer.target.color_count = key.GetColorAttachmentCount();
  for (uint32_t i = 0; i < framebuffer.target.color_count; ++i) {
    framebuffer.target.colors[i] = view(RenderTargetCache::kFirstColorSlot + i);
  }
  // On failure nothing is added to the cache, so unlike a render pass, a framebuffer is tried
  // again at the next request.
  if (!services_.uses_dynamic_rendering) {
    const VkRenderPass render_pass = GetHostRenderTargetsRenderPass(key);
    if (!render_pass || !CreateFramebuffer(render_pass, framebuffer)) return nullptr;
  }
  // Elements of an unordered_map stay in place when it grows, so the returned pointer survives
  // later insertions.
  return &framebuffers_.emplace(framebuffer_key, std::move(framebuffer)).first->second;
}

PassTarget RenderPasses::SizePass(uint32_t pitch_tiles_at_32bpp, xenos::MsaaSamples samples) const {
  uint32_t width = edram::kMaxSurfaceSize;
  uint32_t height = edram::kMaxSurfaceSize;
  if (pitch_tiles_at_32bpp != 0) {
    width = pitch_tiles_at_32bpp * edram::TileWidthPixels(samples, false);
    height = cache_.GetRenderTargetHeight(pitch_tiles_at_32bpp, samples);
  }
  const VulkanDevice::Properties& limits = services_.device.properties();
  // Scaling comes before the clamp: a width of 8192 at a scale of 3 asks for 24576, which a device
  // limit of 16384 cuts to 16384.
  return {.width = std::min(width * config_.scale_x, limits.maxFramebufferWidth),
          .height = std::min(height * config_.scale_y, limits.maxFramebufferHeight)};
}

bool RenderPasses::CreateFramebuffer(VkRenderPass render_pass, Framebuffer& framebuffer) const {
  PassTarget& target = framebuffer.target;
  // Depth goes first and the colours follow, then the nulls are removed, which gives the
  // attachment order of CreateRenderPass. With no depth and colours 0 and 2, two views remain, at
  // 0 and 1; for the interlock none do.
  std::vector<VkImageView> views{target.depth_stencil};
  views.insert(views.end(), target.colors.begin(), target.colors.end());
  std::erase(views, VkImageView{});
  framebuffer.framebuffer =
      Create(services_.device,
             VkFramebufferCreateInfo{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                     .renderPass = render_pass,
                                     .attachmentCount = static_cast<uint32_t>(views.size()),
                                     .pAttachments = views.data(),
                                     .width = target.width,
                                     .height = target.height,
                                     .layers = 1});
  // The target holds plain handles. The framebuffer's owner is the Unique beside it, so the two
  // have to be kept together.
  target.render_pass = render_pass;
  target.framebuffer = framebuffer.framebuffer.get();
  return target.framebuffer != VK_NULL_HANDLE;
}

void RenderPasses::ClearCache() {
  // Cached framebuffers carry the handles of these render passes, so they are dropped first.
  framebuffers_.clear();
  render_passes_.clear();
}

}  // namespace qor::graphics::vulkan
