// PM4, the format of the console GPU's command buffers: a stream of big-endian words in which each
// packet is a header and its payload. The values here are in host byte order. The payloads that
// are the project's own are listed in project_values.h.
// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

#include "qor/graphics/guest/project_values.h"
#include "qor/graphics/guest/register_numbers.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::pm4 {

enum class PacketType : uint32_t {
  kRegisterRun = 0,
  kRegisterPair = 1,
  kFiller = 2,
  kCommand = 3,
};

enum class Opcode : uint32_t {
  NOP = 0x10,
  REG_RMW = 0x21,
  // Visibility-query word, then as DRAW_INDX_2.
  DRAW_INDX = 0x22,
  WAIT_FOR_IDLE = 0x26,
  // Address with the shader type in its low bits, length.
  IM_LOAD = 0x27,
  // Shader type, length, microcode...
  IM_LOAD_IMMEDIATE = 0x2B,
  // Constant word, values...
  SET_CONSTANT = 0x2D,
  // Address, constant word, count.
  LOAD_ALU_CONSTANT = 0x2F,
  // VGT_DRAW_INITIATOR and, with indexes from memory, VGT_DMA_BASE and VGT_DMA_SIZE.
  DRAW_INDX_2 = 0x36,
  INDIRECT_BUFFER_PFD = 0x37,
  INVALIDATE_STATE = 0x3B,
  WAIT_REG_MEM = 0x3C,
  MEM_WRITE = 0x3D,
  REG_TO_MEM = 0x3E,
  // Address, length in words.
  INDIRECT_BUFFER = 0x3F,
  INTERRUPT = 0x40,
  COND_WRITE = 0x45,
  EVENT_WRITE = 0x46,
  ME_INIT = 0x48,
  SET_BIN_MASK = 0x50,
  SET_BIN_SELECT = 0x51,
  // First register, values...
  SET_CONSTANT2 = 0x55,
  SET_SHADER_CONSTANTS = 0x56,
  EVENT_WRITE_SHD = 0x58,
  EVENT_WRITE_ZPD = 0x5B,
  YU_SWAP = kSwapOpcode,
};

inline constexpr uint32_t kOpcodeCount = 128;
inline constexpr uint32_t kMaxPayloadWords = 0x4000;

struct Header {
  uint32_t word;

  // A zero word is padding, not a write of register 0.
  constexpr PacketType type() const {
    return word == 0 ? PacketType::kFiller : static_cast<PacketType>(word >> 30);
  }
  constexpr uint32_t payload_words() const {
    switch (type()) {
      case PacketType::kRegisterPair:
        return 2;
      case PacketType::kFiller:
        return 0;
      default:
        return ((word >> 16) & (kMaxPayloadWords - 1)) + 1;
    }
  }

  // Register runs.
  constexpr uint32_t base_register() const { return word & 0x7FFF; }
  constexpr bool writes_one_register() const { return (word & 0x8000) != 0; }

  // Register pairs.
  constexpr uint32_t first_register() const { return word & 0x7FF; }
  constexpr uint32_t second_register() const { return (word >> 11) & 0x7FF; }

  // Commands.
  constexpr Opcode opcode() const { return static_cast<Opcode>((word >> 8) & (kOpcodeCount - 1)); }
  constexpr bool predicated() const { return (word & 1) != 0; }
};

// A payload has at least one word.
constexpr uint32_t MakeType0Header(uint32_t base_register, uint32_t payload_words,
                                   bool one_register = false) {
  return ((payload_words - 1) << 16) | (one_register ? 0x8000 : 0) | base_register;
}

constexpr uint32_t MakeType1Header(uint32_t first_register, uint32_t second_register) {
  return (1u << 30) | (second_register << 11) | first_register;
}

inline constexpr uint32_t kType2Header = 2u << 30;

constexpr uint32_t MakeType3Header(Opcode opcode, uint32_t payload_words, bool predicated = false) {
  return (3u << 30) | ((payload_words - 1) << 16) | (static_cast<uint32_t>(opcode) << 8) |
         (predicated ? 1 : 0);
}

// The constant word of SET_CONSTANT and LOAD_ALU_CONSTANT names a register as a bank and an offset.
enum class ConstantBank : uint32_t { kFloat = 0, kFetch = 1, kBool = 2, kLoop = 3, kContext = 4 };

constexpr uint32_t MakeConstantWord(ConstantBank bank, uint32_t offset) {
  return (static_cast<uint32_t>(bank) << 16) | offset;
}

// In an unknown bank the offset is the register itself.
constexpr uint32_t ConstantWordRegister(uint32_t word) {
  const uint32_t offset = word & 0x7FF;
  switch (static_cast<ConstantBank>((word >> 16) & 0xFF)) {
    case ConstantBank::kFloat:
      return regno::kFloatConstants.first + offset;
    case ConstantBank::kFetch:
      return regno::kFetchConstants.first + offset;
    case ConstantBank::kBool:
      return regno::kBoolConstants.first + offset;
    case ConstantBank::kLoop:
      return regno::kLoopConstants.first + offset;
    case ConstantBank::kContext:
      return regno::kFirstContextRegister + offset;
    default:
      return offset;
  }
}

// The fields of the other payload words.
constexpr uint32_t SetConstant2Register(uint32_t word) { return word & 0xFFFF; }
constexpr uint32_t LoadConstantCount(uint32_t word) { return word & 0xFFF; }
constexpr uint32_t ShaderLoadType(uint32_t word) { return word & 3; }
constexpr uint32_t ShaderLoadWords(uint32_t word) { return word & 0xFFFF; }
constexpr uint32_t IndirectBufferWords(uint32_t word) { return word & 0xFFFFF; }
constexpr uint32_t PhysicalWordAddress(uint32_t word) {
  return word & xenos::kPhysicalAddressMask & ~3u;
}

constexpr uint32_t MakeDrawInitiator(xenos::PrimitiveType type, xenos::SourceSelect source,
                                     uint32_t index_count,
                                     xenos::IndexFormat format = xenos::IndexFormat::kInt16) {
  return static_cast<uint32_t>(type) | (static_cast<uint32_t>(source) << 6) |
         (static_cast<uint32_t>(format) << 11) | (index_count << 16);
}

// What presenting a frame puts into the command buffer: the front buffer as fetch constant 0, then
// the swap.
inline constexpr uint32_t kPresentWords = 1 + xenos::kTextureFetchConstantWords + 1 + 3;

// Fills kPresentWords words of `out` from the six words of `fetch_constant`.
constexpr void MakePresentPackets(const uint32_t* fetch_constant, uint32_t address, uint32_t width,
                                  uint32_t height, uint32_t* out) {
  *out++ = MakeType0Header(regno::TextureFetchConstant(0), xenos::kTextureFetchConstantWords);
  for (uint32_t i = 0; i < xenos::kTextureFetchConstantWords; ++i) *out++ = fetch_constant[i];
  *out++ = MakeType3Header(Opcode::YU_SWAP, 3);
  *out++ = address;
  *out++ = width;
  *out = height;
}

}  // namespace qor::graphics::pm4
