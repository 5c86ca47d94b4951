/*
 * Gives tests a Vulkan device whose validation messages are watched, with helpers to run commands
 * and read buffers back. VulkanValidation passes messages to its watch; as the device's first
 * member it is built before the provider and destroyed after it, so creation and teardown are
 * watched too. ReadBuffer joins the helpers: HostBuffer makes the destination, and Submit fills it
 * and waits.
 */
#include "tests/support/vulkan/test_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qor/logging/log.h"
#include "tests/support/newer_driver.h"

namespace test {

namespace util = qor::ui::vulkan::util;
using qor::ui::vulkan::VulkanInstance;
using qor::ui::vulkan::VulkanProvider;

namespace {

// Every program whose devices run under validation runs under the newest layer, on either driver.
[[maybe_unused]] const bool kUnderTheNewestLayer = (RestartUnderTheNewestLayer(), true);

}  // namespace

VulkanValidation::VulkanValidation() {
  VulkanInstance::SetMessageObserver([this](std::string_view message) { watch_.Take(message); });
}

// The observer holds a pointer to this object, so it is taken away before the watch is destroyed.
VulkanValidation::~VulkanValidation() { VulkanInstance::SetMessageObserver({}); }

VulkanTestDevice::VulkanTestDevice(bool with_presentation)
    : provider_(VulkanProvider::Create(/*with_gpu_emulation=*/true, with_presentation)) {
  if (!provider_) qor::FatalError("the test needs a Vulkan device");
  // Without the layer no message would ever arrive, and tests would pass unchecked.
  if (!provider_->instance().is_validated()) qor::FatalError("the test needs the validation layer");
}

void VulkanTestDevice::Submit(const std::function<void(VkCommandBuffer)>& record) const {
  EXPECT_TRUE(util::SubmitAndWait(device(), record));
}

util::DedicatedBuffer VulkanTestDevice::HostBuffer(size_t size, VkBufferUsageFlags usage) const {
  auto buffer =
      util::CreateDedicatedAllocationBuffer(device(), size, usage, util::MemoryPurpose::kReadback);
  // host_coherent has a bit for each memory type: for type 3, a mask of 0b1010 shifts to 1 and
  // passes.
  if (!buffer || !(device().memory_types().host_coherent >> buffer->memory_type & 1)) {
    qor::FatalError("the test needs a buffer in coherent memory");
  }
  std::memset(buffer->mapping, 0, size);
  return std::move(*buffer);
}

std::vector<uint8_t> VulkanTestDevice::ReadBuffer(VkBuffer buffer, size_t offset,
                                                  size_t size) const {
  const util::DedicatedBuffer copy = HostBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  Submit([&](VkCommandBuffer commands) {
    // Makes writes of earlier commands visible to the copy, whichever stage made them.
    const VkMemoryBarrier written{.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
                                  .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                                  .dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT};
    vk().vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                              VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &written, 0, nullptr, 0,
                              nullptr);
    const VkBufferCopy region{offset, 0, size};
    vk().vkCmdCopyBuffer(commands, buffer, copy.buffer.get(), 1, &region);
  });
  // The submission has ended and the memory is coherent, so the mapping already holds the bytes;
  // they are copied out before the buffer is freed.
  return {copy.mapping, copy.mapping + size};
}

}  // namespace test
