#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qor/ui/presenter.h"
#include "qor/ui/vulkan/device.h"
#include "tests/support/gpu/gpu_machine.h"
#include "tests/support/gpu/guest_ring.h"
#include "tests/support/gpu/packet_stream.h"
#include "tests/support/scoped_state.h"
#include "tests/support/vulkan/test_device.h"

namespace test {

// What the presenter was last given.
struct PresentedPicture : qor::ui::Presenter::GuestPicture {
  // 0xRRGGBB: with the ramp that the guest starts with, the front buffer's own bytes.
  uint32_t Rgb(uint32_t x, uint32_t y) const;
  // All ten bits of red (0), green or blue.
  uint32_t Channel(uint32_t x, uint32_t y, uint32_t channel) const;
  uint32_t Count(uint32_t rgb) const;
};

// The real plug-in's Vulkan backend in a runtime without a title, fed through a ring as a guest
// would feed it. Needs no display. Every message of the validation layer fails the test.
class VulkanBackend {
 public:
  struct Options {
    // Names and values. Without an entry, async_shader_compilation is off.
    std::vector<std::pair<std::string, std::string>> flags;
    // Narrows the device's record or wraps its functions before the backend sees it. Needs the
    // presenter, with which the device is made early.
    std::function<void(qor::ui::vulkan::VulkanDevice&)> alter_device;
    bool with_presenter = true;
    bool with_validation = true;
  };

  VulkanBackend() : VulkanBackend(Options()) {}
  explicit VulkanBackend(const Options& options);

  qor::system::IGraphicsSystem& graphics() const { return machine_->graphics(); }
  qor::ui::vulkan::VulkanDevice& device() const;

  // Returns when the packets have run, which is not to say that the GPU has finished.
  void Run(const PacketStream& stream) { ring_->Run(stream); }
  // Empty before the first picture.
  std::optional<PresentedPicture> Capture() const;

  // Physical memory that is not yet in use, on a page of its own.
  uint32_t Allocate(uint32_t size);
  // As the guest's CPU reads and writes: big-endian, and noticed by the write watches.
  void Write(uint32_t address, std::span<const uint32_t> words);
  uint32_t ReadWord(uint32_t address) const;
  uint8_t* Bytes(uint32_t address) const;

 private:
  std::optional<VulkanValidation> validation_;
  std::list<ScopedFlag> flags_;
  std::optional<GpuMachine> machine_;
  std::optional<GuestRing> ring_;
  uint32_t next_address_ = 0x01000000;
};

}  // namespace test
