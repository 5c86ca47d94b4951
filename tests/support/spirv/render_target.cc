/*
 * Draws go to attachments that stay in one image layout, so no step here has to track or restore a
 * layout. The constructor makes the images, moves them into that layout, builds a render pass that
 * loads and stores them, and clears them. After that, clears, resolves and read-backs go through
 * SubmitInOrder, whose barrier makes earlier writes visible. Reading copies an attachment,
 * resolved first if it has several samples, to a host buffer and from there to the caller.
 */
#include "tests/support/spirv/render_target.h"

#include <algorithm>
#include <utility>

namespace test {
namespace {

namespace util = qor::ui::vulkan::util;

// Every image stays in this layout for its life.
constexpr VkImageLayout kLayout = VK_IMAGE_LAYOUT_GENERAL;
// Also serves as the mark of the depth attachment: MakeAttachment and Clear compare the aspects
// with this exact pair to choose the depth path.
constexpr VkImageAspectFlags kDepthStencil =
    VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;

}  // namespace

void SubmitInOrder(const VulkanTestDevice& device,
                   const std::function<void(VkCommandBuffer)>& record) {
  device.Submit([&](VkCommandBuffer commands) {
    // A pipeline barrier reaches back over everything earlier in submission order on the queue,
    // not just this command buffer, so one at the start is enough. Write access is in the second
    // mask as well because a later write must also wait for the earlier one.
    const VkMemoryBarrier barrier{
        .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
        .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
        .dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT};
    device.vk().vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                     VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr,
                                     0, nullptr);
    record(commands);
  });
}

RenderTarget::RenderTarget(const VulkanTestDevice& device, RenderTargetInfo info)
    : device_(device), info_(std::move(info)) {
  // Colours come first and depth last. ReadDepth and ReadStencil find their attachment at index
  // colors.size(), and CreateRenderPass relies on the same order.
  for (const VkFormat format : info_.colors) {
    attachments_.push_back(MakeAttachment(format, VK_IMAGE_ASPECT_COLOR_BIT, info_.samples));
  }
  if (info_.has_depth_stencil) {
    attachments_.push_back(
        MakeAttachment(VK_FORMAT_D32_SFLOAT_S8_UINT, kDepthStencil, info_.samples));
  }
  CreateRenderPass();

  // With no attachments the list stays empty, which Vulkan allows; the framebuffer's size then
  // comes from the extent alone.
  std::vector<VkImageView> views;
  for (const Attachment& attachment : attachments_) views.push_back(attachment.view.get());
  framebuffer_ =
      Create(device_.device(),
             VkFramebufferCreateInfo{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                     .renderPass = render_pass_.get(),
                                     .attachmentCount = static_cast<uint32_t>(views.size()),
                                     .pAttachments = views.data(),
                                     .width = info_.extent.width,
                                     .height = info_.extent.height,
                                     .layers = 1});
  // The new images have undefined contents and the render pass loads them, so the first draw would
  // otherwise read garbage.
  Clear();
}

RenderTarget::Attachment RenderTarget::MakeAttachment(VkFormat format, VkImageAspectFlags aspects,
                                                      VkSampleCountFlagBits samples) const {
  // The transfer usages are for Clear, Resolve and ReadInto, which work on the image outside a
  // render pass.
  const VkImageUsageFlags usage = aspects == kDepthStencil
                                      ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                      : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  VkImageCreateInfo image_info =
      util::Image2DInfo(format, info_.extent,
                        usage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  image_info.samples = samples;
  Attachment attachment{format, aspects,
                        util::CreateDedicatedAllocationImage(device_.device(), image_info).value()};
  const VkImage image = attachment.image.image.get();
  attachment.view = Create(device_.device(),
                           VkImageViewCreateInfo{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                                 .image = image,
                                                 .viewType = VK_IMAGE_VIEW_TYPE_2D,
                                                 .format = format,
                                                 .subresourceRange = util::WholeImage(aspects)});
  // A new image can't be used by draws or transfers until it is moved out of its initial layout.
  // The access mask is 0 because there is nothing written yet to make visible; later work brings
  // its own barrier.
  device_.Submit([&](VkCommandBuffer commands) {
    util::RecordImageBarrier(device_.device(), commands, image, {},
                             {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, kLayout}, aspects);
  });
  return attachment;
}

void RenderTarget::CreateRenderPass() {
  std::vector<VkAttachmentDescription> descriptions;
  std::vector<VkAttachmentReference> references;
  for (const Attachment& attachment : attachments_) {
    // The size before the push is the index of the attachment described next. Two colours and
    // depth give references 0, 1 and 2.
    references.push_back({static_cast<uint32_t>(descriptions.size()), kLayout});
    // The zero operations are load and store.
    descriptions.push_back({.format = attachment.format,
                            .samples = info_.samples,
                            .initialLayout = kLayout,
                            .finalLayout = kLayout});
  }
  // Takes pointers into `references`, so the loop must have finished growing it. The last
  // reference is the depth one whenever there is depth.
  const VkSubpassDescription subpass{
      .colorAttachmentCount = static_cast<uint32_t>(info_.colors.size()),
      .pColorAttachments = references.data(),
      .pDepthStencilAttachment = info_.has_depth_stencil ? &references.back() : nullptr};
  render_pass_ =
      Create(device_.device(),
             VkRenderPassCreateInfo{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                    .attachmentCount = static_cast<uint32_t>(descriptions.size()),
                                    .pAttachments = descriptions.data(),
                                    .subpassCount = 1,
                                    .pSubpasses = &subpass});
}

// Needs no clear values, since the pass loads its attachments. The caller must end the pass.
void RenderTarget::BeginPass(VkCommandBuffer commands) const {
  const VkRenderPassBeginInfo begin{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                    .renderPass = render_pass_.get(),
                                    .framebuffer = framebuffer_.get(),
                                    .renderArea = {.extent = info_.extent}};
  device_.vk().vkCmdBeginRenderPass(commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
}

void RenderTarget::Clear(const Float4& color, float depth, uint32_t stencil) const {
  VkClearColorValue color_value;
  std::ranges::copy(color, color_value.float32);
  const VkClearDepthStencilValue depth_value{depth, stencil};
  // Vulkan forbids these clear commands inside a render pass, so Clear can't be called from
  // commands recorded between BeginPass and its end. Each colour attachment gets the same colour.
  SubmitInOrder(device_, [&](VkCommandBuffer commands) {
    for (const Attachment& attachment : attachments_) {
      const VkImage image = attachment.image.image.get();
      const VkImageSubresourceRange range = util::WholeImage(attachment.aspects);
      if (attachment.aspects == kDepthStencil) {
        device_.vk().vkCmdClearDepthStencilImage(commands, image, kLayout, &depth_value, 1, &range);
      } else {
        device_.vk().vkCmdClearColorImage(commands, image, kLayout, &color_value, 1, &range);
      }
    }
  });
}

// Makes a fresh single-sample image on each call, which the caller owns. vkCmdResolveImage takes
// colour images only, so depth and stencil can't be read this way.
RenderTarget::Attachment RenderTarget::Resolve(const Attachment& source) const {
  Attachment resolved = MakeAttachment(source.format, source.aspects, VK_SAMPLE_COUNT_1_BIT);
  const VkBufferImageCopy whole = util::WholeImageCopy(info_.extent);
  const VkImageResolve region{.srcSubresource = whole.imageSubresource,
                              .dstSubresource = whole.imageSubresource,
                              .extent = whole.imageExtent};
  SubmitInOrder(device_, [&](VkCommandBuffer commands) {
    device_.vk().vkCmdResolveImage(commands, source.image.image.get(), kLayout,
                                   resolved.image.image.get(), kLayout, 1, &region);
  });
  return resolved;
}

void RenderTarget::ReadInto(const Attachment& source, VkImageAspectFlags aspect, void* out,
                            size_t size) const {
  // Holds the resolved image until the copy below has been submitted; its handle alone would not
  // keep it alive.
  std::optional<Attachment> resolved;
  if (info_.samples != VK_SAMPLE_COUNT_1_BIT) resolved = Resolve(source);
  const VkImage image = (resolved ? *resolved : source).image.image.get();

  // The size must be that of the tightly packed texels: 4 by 2 texels of four floats take 4 * 2 *
  // 16 = 128 bytes.
  const util::DedicatedBuffer copy = device_.HostBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  VkBufferImageCopy region = util::WholeImageCopy(info_.extent);
  // A buffer copy takes one aspect at a time, so depth and stencil of the same image are read
  // separately, as 4-byte floats and single bytes.
  region.imageSubresource.aspectMask = aspect;
  SubmitInOrder(device_, [&](VkCommandBuffer commands) {
    device_.vk().vkCmdCopyImageToBuffer(commands, image, kLayout, copy.buffer.get(), 1, &region);
  });
  // Counts on the submission having finished by the time SubmitInOrder returns.
  std::memcpy(out, copy.mapping, size);
}

}  // namespace test
