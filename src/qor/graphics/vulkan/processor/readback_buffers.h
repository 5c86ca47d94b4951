#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// The size of a buffer for that many bytes: a step up, so that it serves similar requests too.
VkDeviceSize GetReadbackBufferSize(VkDeviceSize length);

// A buffer that the GPU copies into and the CPU reads.
class ReadbackSlot {
 public:
  enum class Reservation { kReady, kCreationFailed, kMappingFailed };

  // Makes room for `size` bytes.
  Reservation Reserve(Services& services, VkDeviceSize size);

  // Records a copy into the slot, after which the host may read it.
  void RecordCopy(Services& services, VkBuffer source, std::span<const VkBufferCopy> regions);
  bool has_been_written() const { return submission_ != 0; }
  // Null until the last copy has completed.
  const uint8_t* Read(const Services& services) const;

 private:
  std::optional<util::DedicatedBuffer> storage_;
  VkDeviceSize size_ = 0;
  uint64_t submission_ = 0;
};

// Two slots that take turns, so that the CPU can read one result while the GPU writes the next.
struct ReadbackBuffer {
  ReadbackSlot& current() { return slots[index]; }
  ReadbackSlot& other() { return slots[index ^ 1]; }
  void Flip() { index ^= 1; }

  std::array<ReadbackSlot, 2> slots;
  uint32_t index = 0;
  uint64_t last_used_frame = 0;
};

// A readback buffer for each guest range that has been read back lately.
class ReadbackBuffers final : private Submissions::Observer {
 public:
  explicit ReadbackBuffers(Submissions& submissions) : submissions_(submissions) {
    submissions_.AddObserver(*this);
  }
  ~ReadbackBuffers() { submissions_.RemoveObserver(*this); }

  // Valid until the next frame opens.
  ReadbackBuffer& Use(uint32_t address, uint32_t length);

 private:
  void OnFrameOpened() override { EvictOldReadbackBuffers(); }
  void EvictOldReadbackBuffers();

  Submissions& submissions_;
  std::unordered_map<uint64_t, ReadbackBuffer> buffers_;
};

}  // namespace qor::graphics::vulkan
