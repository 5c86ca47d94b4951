/*
 * Sets up the graphics plug-in for a test, feeds it packets and turns the presenter's captured
 * output into pixels to compare. The constructor's order matters: flags come before presentation,
 * the device is altered once presentation has made it, and only then does the machine take
 * ownership of the graphics system. The ring comes last, since it lies in the machine's memory.
 */
#include "tests/support/vulkan_backend/vulkan_backend.h"

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/logging/log.h"
#include "qor/system/gpu_plugin.h"
#include "qor/ui/vulkan/provider.h"

namespace test {
namespace {

qor::ui::vulkan::VulkanDevice& DeviceOf(const qor::system::IGraphicsSystem& graphics) {
  return static_cast<qor::ui::vulkan::VulkanProvider*>(graphics.provider())->device();
}

}  // namespace

uint32_t PresentedPicture::Channel(uint32_t x, uint32_t y, uint32_t channel) const {
  // Red fills bits 0 to 9 of a texel, green 10 to 19 and blue 20 to 29. An index past the last
  // texel throws.
  return qor::Bits(texels.at(y * width + x), 10 * channel, 10);
}

uint32_t PresentedPicture::Rgb(uint32_t x, uint32_t y) const {
  // Drops the low two bits of each channel, so 1023 becomes 255 and 512 becomes 128.
  return (Channel(x, y, 0) >> 2) << 16 | (Channel(x, y, 1) >> 2) << 8 | Channel(x, y, 2) >> 2;
}

uint32_t PresentedPicture::Count(uint32_t rgb) const {
  uint32_t count = 0;
  for (uint32_t i = 0; i < texels.size(); ++i) count += Rgb(i % width, i / width) == rgb;
  return count;
}

VulkanBackend::VulkanBackend(const Options& options) {
  if (options.with_validation) validation_.emplace();
  qor::system::LoadedGpuPlugin plugin = qor::system::LoadGpuPlugin("vnnative", "vulkan");
  if (!plugin.graphics) qor::FatalError(plugin.error);
  flags_.emplace_front("async_shader_compilation", "false");
  for (const auto& [name, value] : options.flags) flags_.emplace_front(name, value);

  if (options.with_presenter && !plugin.graphics->SetupPresentation(nullptr)) {
    qor::FatalError("no Vulkan presenter");
  }
  if (options.alter_device) options.alter_device(DeviceOf(*plugin.graphics));
  machine_.emplace(std::move(plugin.graphics));
  ring_.emplace(graphics(), machine_->memory(), /*size_bytes_log2=*/22);
}

qor::ui::vulkan::VulkanDevice& VulkanBackend::device() const { return DeviceOf(graphics()); }

std::optional<PresentedPicture> VulkanBackend::Capture() const {
  auto picture = graphics().presenter()->CaptureGuestOutput();
  if (!picture) return {};
  return PresentedPicture{std::move(*picture)};
}

uint32_t VulkanBackend::Allocate(uint32_t size) {
  // Returns the old address and moves on by whole pages: a size of 5000 advances it by 8192. A
  // size of 0 advances nothing, so the next call gets the same address.
  return std::exchange(next_address_, next_address_ + qor::AlignUp(size, 4096u));
}

uint8_t* VulkanBackend::Bytes(uint32_t address) const {
  return machine_->memory().TranslateVirtual(qor::memory::kPhysicalViews.front().base + address);
}

void VulkanBackend::Write(uint32_t address, std::span<const uint32_t> words) {
  qor::memory::copy_and_swap_32_unaligned(Bytes(address), words.data(), words.size());
}

uint32_t VulkanBackend::ReadWord(uint32_t address) const {
  return qor::LoadBE<uint32_t>(Bytes(address));
}

}  // namespace test
