/*
 * Walks a stretch of guest command buffer packet by packet and sorts its contents into the lists
 * of a PacketScan. Scanner::Scan sizes each packet from its header and passes the payload to a
 * handler chosen by packet type and opcode. A called buffer is read by a second Scanner on the
 * same PacketScan, so its packets land in the lists at the point of the call. Nothing is cleared
 * on the way in, so results pile up until PacketScan::Clear.
 */
#include "prismark/capture/tracker/packet_scan.h"

#include <algorithm>
#include <cstring>

#include "prismark/capture/tracker/guest_address.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/guest/packets.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/guest/words.h"

namespace prismark {
namespace {

using namespace qor::graphics;
using pm4::Opcode;

// Big-endian words of guest memory.
struct GuestWords {
  const uint8_t* bytes;
  uint32_t count;

  // Unchecked: the caller keeps `i` below `count`.
  uint32_t operator[](uint32_t i) const { return qor::LoadBE<uint32_t>(bytes + 4 * i); }
  // `i` may not exceed `count`, or the unsigned remainder would wrap.
  GuestWords From(uint32_t i) const { return {bytes + 4 * i, count - i}; }
};

// With a step of 0 all the values go to register `first`, in order, so the last one is what it
// ends up holding.
void AppendRun(std::vector<RegisterWrite>& writes, uint32_t first, GuestWords values,
               uint32_t step = 1) {
  for (uint32_t i = 0; i < values.count; ++i) writes.push_back({first + i * step, values[i]});
}

class Scanner {
 public:
  // Keeps references to `scan` and `options`, so both must outlive the scanner.
  Scanner(const uint8_t* base, PacketScan& scan, const ScanOptions& options, bool indirect)
      : base_(base), scan_(scan), options_(options), indirect_(indirect) {}

  void Scan(AddressRange range) {
    // The sum is 64-bit so that it can't wrap to a small number near the top of the address space.
    for (uint32_t position = range.start; uint64_t{position} + 4 <= range.end;) {
      const pm4::Header header{qor::LoadBE<uint32_t>(base_ + position)};
      const GuestWords payload{base_ + position + 4, header.payload_words()};
      const uint32_t size = 4 + 4 * payload.count;
      // Subtracting can't overflow, as adding `size` to `position` could. With 12 bytes left, 2
      // payload words (size 12) just fit, while 3 (size 16) end the scan: without a whole packet
      // there is no telling where the next begins.
      if (size > range.end - position) {
        scan_.complete = false;
        return;
      }
      // Set before the handlers run, since ScanDraw and LoadShader report where the packet lies.
      packet_ = {position, position + size};
      Packet(header, payload);
      position += size;
    }
  }

 private:
  void Packet(pm4::Header header, GuestWords payload) {
    switch (header.type()) {
      case pm4::PacketType::kRegisterRun:
        return Write(header.base_register(), payload, header.writes_one_register() ? 0 : 1);
      case pm4::PacketType::kRegisterPair:
        scan_.writes.push_back({header.first_register(), payload[0]});
        scan_.writes.push_back({header.second_register(), payload[1]});
        return;
      case pm4::PacketType::kFiller:
        return;
      case pm4::PacketType::kCommand:
        return header.predicated() ? Predicated(header.opcode(), payload)
                                   : Command(header.opcode(), payload);
    }
  }

  // A scan doesn't know how the predicate will turn out. Draws are handled as if they run,
  // constants go to a list of their own so that they don't pass for certain writes, and other
  // opcodes are merely counted.
  void Predicated(Opcode opcode, GuestWords payload) {
    ++scan_.predicated_packets;
    if (opcode == Opcode::DRAW_INDX || opcode == Opcode::DRAW_INDX_2) {
      Command(opcode, payload);
    } else if (opcode == Opcode::SET_CONSTANT) {
      AppendRun(scan_.predicated_writes, pm4::ConstantWordRegister(payload[0]), payload.From(1));
    }
  }

  void Command(Opcode opcode, GuestWords payload) {
    switch (opcode) {
      case Opcode::DRAW_INDX:
        // This form has one word ahead of the initiator; DRAW_INDX_2 starts with it.
        return ScanDraw(payload.From(1));
      case Opcode::DRAW_INDX_2:
        return ScanDraw(payload);
      case Opcode::IM_LOAD:
      case Opcode::IM_LOAD_IMMEDIATE:
        return LoadShader(payload, opcode == Opcode::IM_LOAD_IMMEDIATE);
      case Opcode::SET_CONSTANT:
        return Write(pm4::ConstantWordRegister(payload[0]), payload.From(1));
      case Opcode::SET_CONSTANT2:
      case Opcode::SET_SHADER_CONSTANTS:
        return Write(pm4::SetConstant2Register(payload[0]), payload.From(1));
      case Opcode::LOAD_ALU_CONSTANT:
        return LoadConstants(payload);
      case Opcode::INDIRECT_BUFFER:
        return CallBuffer(payload);
      default:
        return;
    }
  }

  void Write(uint32_t first, GuestWords values, uint32_t step = 1) {
    // A run with step 0 touches one register, however many values it has.
    const uint32_t registers = step ? values.count : 1;
    // The whole run must lie in one of the two ranges. A run that reaches beyond them is kept
    // entire, constants included.
    if (options_.skip_constants && (regno::kFloatConstants.Contains(first, registers) ||
                                    regno::kBoolLoopConstants.Contains(first, registers))) {
      return;
    }
    AppendRun(scan_.writes, first, values, step);
  }

  // `words` begin with the initiator.
  void ScanDraw(GuestWords words) {
    if (words.count >= 1) scan_.writes.push_back({regno::VGT_DRAW_INITIATOR, words[0]});
    // The two words after the initiator describe an index buffer only if the indices are fetched
    // by DMA; otherwise they must not be taken for register values.
    if (words.count >= 3 &&
        FromWord<reg::VGT_DRAW_INITIATOR>(words[0]).source_select == xenos::SourceSelect::kDMA) {
      scan_.writes.push_back({regno::VGT_DMA_BASE, words[1]});
      scan_.writes.push_back({regno::VGT_DMA_SIZE, words[2]});
    }
    ++scan_.draws;
    // Comes after the draw's own writes are listed, so the callback finds them in the scan. It may
    // clear the scan, as nothing here holds on to a list element across the call.
    if (indirect_ && options_.on_indirect_draw) options_.on_indirect_draw(packet_);
  }

  void LoadShader(GuestWords payload, bool immediate) {
    if (payload.count < 2) return;
    ShaderLoad load{.type = pm4::ShaderLoadType(payload[0]),
                    .packet = packet_.start,
                    .word_count = pm4::ShaderLoadWords(payload[1]),
                    .immediate = immediate};
    if (immediate) {
      // The microcode follows the header and two payload words: 4 + 2 * 4 = 12 bytes.
      load.address = packet_.start + 12;
      // Caps the stated length at what the packet holds: a payload of 34 words has room for 32 of
      // microcode.
      load.word_count = std::min(load.word_count, payload.count - 2);
    } else {
      const uint32_t physical = pm4::PhysicalWordAddress(payload[0]);
      if (!Exists(physical, load.word_count)) return;
      load.address = ToGuest(physical);
    }
    if (options_.copy_microcode) {
      // An index and not a pointer, because a later load may make the vector move its storage.
      load.copy = scan_.microcode.size();
      scan_.microcode.resize(*load.copy + load.word_count);
      // Copied as bytes, so the words stay big-endian.
      std::copy_n(base_ + load.address, 4 * load.word_count,
                  reinterpret_cast<uint8_t*>(scan_.microcode.data() + *load.copy));
    }
    scan_.shader_loads.push_back(load);
  }

  void LoadConstants(GuestWords payload) {
    if (payload.count < 3) return;
    const uint32_t physical = payload[0] & xenos::kPhysicalAddressMask;
    const uint32_t count = pm4::LoadConstantCount(payload[2]);
    if (!Exists(physical, count)) return;
    // The values are read from memory now, at scan time, not when the GPU gets to the packet.
    AppendRun(scan_.loaded_constants, pm4::ConstantWordRegister(payload[1]),
              {base_ + ToGuest(physical), count});
  }

  void CallBuffer(GuestWords payload) {
    if (payload.count < 2) return;
    const uint32_t start = payload[0] & xenos::kPhysicalAddressMask;
    const uint32_t words = pm4::IndirectBufferWords(payload[1]);
    if (!Exists(start, words)) return;
    // Listed before the depth check, so a nested call is noted though not followed. Stopping there
    // also keeps a buffer that calls itself from recursing without end.
    scan_.indirect_buffers.push_back({start, start + 4 * words});
    if (indirect_) return;
    // The end is counted from the guest start, since translating the end itself could land in
    // another view.
    Scanner(base_, scan_, options_, /*indirect=*/true)
        .Scan({ToGuest(start), ToGuest(start) + 4 * words});
  }

  // Besides answering, marks the scan incomplete on failure, so callers just drop the packet.
  bool Exists(uint32_t physical, uint32_t words) {
    if (xenos::IsInPhysicalMemory(physical, 4 * words)) return true;
    scan_.complete = false;
    return false;
  }

  const uint8_t* const base_;
  PacketScan& scan_;
  const ScanOptions& options_;
  const bool indirect_;
  AddressRange packet_{};
};

}  // namespace

void PacketScan::Clear() {
  writes.clear();
  predicated_writes.clear();
  loaded_constants.clear();
  shader_loads.clear();
  microcode.clear();
  indirect_buffers.clear();
  draws = 0;
  predicated_packets = 0;
  complete = true;
}

// Searches from the back because a later write replaces an earlier one: for writes {5, 1}, {7, 2},
// {5, 3}, index 5 gives 3. Empty if the register isn't among them.
std::optional<uint32_t> LastWrite(std::span<const RegisterWrite> writes, uint32_t index) {
  for (auto write = writes.rbegin(); write != writes.rend(); ++write) {
    if (write->index == index) return write->value;
  }
  return std::nullopt;
}

void ScanPackets(const uint8_t* base, AddressRange range, PacketScan& scan,
                 const ScanOptions& options) {
  Scanner(base, scan, options, /*indirect=*/false).Scan(range);
}

}  // namespace prismark
