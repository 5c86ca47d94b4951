// Reads what a stretch of the game's command buffer says, without executing it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "prismark/capture/tracker/guest_address.h"

namespace prismark {

struct RegisterWrite {
  uint32_t index;
  uint32_t value;

  bool operator==(const RegisterWrite&) const = default;
};

struct ShaderLoad {
  uint32_t type;  // 0 vertex, 1 pixel.
  // Guest addresses.
  uint32_t address;
  uint32_t packet;
  uint32_t word_count;
  bool immediate;
  // Where PacketScan::microcode holds the words, if they were copied.
  std::optional<uint32_t> copy;

  bool operator==(const ShaderLoad&) const = default;
};

// Every list is in packet order. Register numbers are as the guest wrote them: unchecked.
struct PacketScan {
  // A draw packet counts as a write of its initiator and its index buffer.
  std::vector<RegisterWrite> writes;
  std::vector<RegisterWrite> predicated_writes;
  // What the packets load from memory.
  std::vector<RegisterWrite> loaded_constants;
  std::vector<ShaderLoad> shader_loads;
  std::vector<uint32_t> microcode;             // Big-endian.
  std::vector<AddressRange> indirect_buffers;  // Physical.
  int draws = 0;
  int predicated_packets = 0;
  // No packet ran past the range, or named memory that there is not.
  bool complete = true;

  // Keeps the lists' storage.
  void Clear();
};

std::optional<uint32_t> LastWrite(std::span<const RegisterWrite> writes, uint32_t index);

struct ScanOptions {
  // Leaves out packets that write nothing but float constants, or nothing but bool and loop ones.
  bool skip_constants = false;
  // For a caller that looks at the shaders only after the guest may have reused their memory.
  bool copy_microcode = false;
  // Gets the guest addresses of each draw packet inside an indirect buffer, once that is scanned.
  std::function<void(AddressRange packet)> on_indirect_draw;
};

// Appends the packets between two guest addresses to `scan`, and those of the indirect buffers that
// they call; what those call in turn is only listed. `base` is the guest memory base.
void ScanPackets(const uint8_t* base, AddressRange range, PacketScan& scan,
                 const ScanOptions& options = {});

}  // namespace prismark
