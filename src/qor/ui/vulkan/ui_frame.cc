/*
 * Records a frame of user interface and keeps its data alive while the GPU needs it. The order of
 * calls is `Begin`, `BeginPass`, the drawing with its uploads, then `Submit`. `uses_` numbers the
 * frames that one object carries and tags their pool uploads, so that the next `Begin`, having
 * waited for the GPU, can release them along with `kept_`.
 */
#include "qor/ui/vulkan/ui_frame.h"

#include <cstring>

namespace qor::ui::vulkan {
namespace {

constexpr VkBufferUsageFlags kUploadUsage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                                            VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                            VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
// Enough for 16-bit and 32-bit indices, whose offset in the buffer must be a multiple of their
// size.
constexpr size_t kUploadAlignment = 4;

}  // namespace

Unique<VkRenderPass> CreateUIRenderPass(const VulkanDevice& device, VkFormat format,
                                        VkImageLayout final_layout) {
  // The initial layout is left at undefined, which lets the old contents be dropped; the clear
  // replaces them anyway.
  const VkAttachmentDescription attachment{
      .format = format,
      .samples = VK_SAMPLE_COUNT_1_BIT,
      .loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR,
      .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
      .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
      .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
      .finalLayout = final_layout,
  };
  const VkAttachmentReference color{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  const VkSubpassDescription subpass{.colorAttachmentCount = 1, .pColorAttachments = &color};
  // Holds the layout transition back until the swap chain has handed the image over.
  const VkSubpassDependency dependency{
      .srcSubpass = VK_SUBPASS_EXTERNAL,
      .srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
      .dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
      .srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
      .dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
  };
  return Create(device, VkRenderPassCreateInfo{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                               .attachmentCount = 1,
                                               .pAttachments = &attachment,
                                               .subpassCount = 1,
                                               .pSubpasses = &subpass,
                                               .dependencyCount = 1,
                                               .pDependencies = &dependency});
}

// The framebuffer does not own `view`, which must last for as long as the framebuffer is in use.
Unique<VkFramebuffer> CreateUIFramebuffer(const VulkanDevice& device, VkRenderPass render_pass,
                                          VkImageView view, VkExtent2D extent) {
  return Create(device, VkFramebufferCreateInfo{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                                .renderPass = render_pass,
                                                .attachmentCount = 1,
                                                .pAttachments = &view,
                                                .width = extent.width,
                                                .height = extent.height,
                                                .layers = 1});
}

UIFrame::UIFrame(const VulkanDevice& device)
    : device_(device), uploads_(device, kUploadUsage), slot_(device) {}

bool UIFrame::Begin() {
  if (!slot_.Begin()) return false;
  // Releases the uploads of the previous use and opens a new number: the first call reclaims 0 and
  // uploads then go under 1, the second reclaims 1 and they go under 2. When the slot fails to
  // begin, this is not reached, as the GPU might still be reading them.
  uploads_.Reclaim(uses_++);
  kept_.clear();
  return true;
}

void UIFrame::BeginPass(const UITarget& target) {
  // Stored so that a `VulkanUIDrawContext` made afterwards takes its size from this target.
  target_ = target;
  const VkClearValue black{.color = {.float32 = {0, 0, 0, 1}}};
  const VkRenderPassBeginInfo info{
      .sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
      .renderPass = target.render_pass,
      .framebuffer = target.framebuffer,
      .renderArea = {.extent = target.extent},
      .clearValueCount = 1,
      .pClearValues = &black,
  };
  device_.functions().vkCmdBeginRenderPass(commands(), &info, VK_SUBPASS_CONTENTS_INLINE);
}

bool UIFrame::Submit(VkSemaphore wait, VkSemaphore signal) {
  device_.functions().vkCmdEndRenderPass(commands());
  // Has to come before the submission, which makes flushed CPU writes visible to the GPU. Uploads
  // with a buffer of their own were flushed in `Upload`.
  uploads_.FlushWrites();
  return slot_.Submit(wait, signal);
}

std::optional<VulkanUploadBufferPool::Slice> UIFrame::Upload(std::span<const std::byte> bytes) {
  // With pages of 1000 bytes, 1000 bytes still go into the pool, while 1001 get a dedicated
  // buffer, since the pool grants nothing larger than a page.
  if (bytes.size() <= uploads_.page_size()) {
    const auto slice = uploads_.Request(uses_, bytes.size(), kUploadAlignment);
    if (slice) std::memcpy(slice->mapping, bytes.data(), bytes.size());
    return slice;
  }
  auto large = util::CreateDedicatedAllocationBuffer(device_, bytes.size(), kUploadUsage,
                                                     util::MemoryPurpose::kUpload);
  if (!large) return {};
  std::memcpy(large->mapping, bytes.data(), bytes.size());
  util::FlushMappedMemoryRange(device_, *large);
  // The handle is copied before the buffer moves into `kept_`, because a moved-from owner holds
  // none. The mapping stays valid, as the move leaves the memory itself untouched.
  const VulkanUploadBufferPool::Slice slice{large->mapping, large->buffer.get(), 0, bytes.size()};
  KeepAlive(std::make_shared<util::DedicatedBuffer>(std::move(*large)));
  return slice;
}

}  // namespace qor::ui::vulkan
