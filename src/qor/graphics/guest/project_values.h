// Register numbers, packets and conventions that are this project's own choice rather than facts
// of the console. The plug-in, the runtime, the renderer and guest code all take them from here.
// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

#include "qor/graphics/guest/xenos.h"

// X(name, number) for each register whose number is chosen here; see register_numbers.h.
// clang-format off
#define QOR_GPU_PROJECT_REGISTERS(X)                                                              \
  /* Read only: the position in the ring, in words, up to which packets have run. */              \
  X(CP_RB_RPTR, 0x01C4)                                                                           \
  /* With bit n of SCRATCH_UMSK set, a write to SCRATCH_REGn also goes to SCRATCH_ADDR + 4n. */   \
  X(SCRATCH_REG0, 0x0578)                                                                         \
  X(SCRATCH_REG1, 0x0579)                                                                         \
  X(SCRATCH_REG2, 0x057A)                                                                         \
  X(SCRATCH_REG3, 0x057B)                                                                         \
  X(SCRATCH_REG4, 0x057C)                                                                         \
  X(SCRATCH_REG5, 0x057D)                                                                         \
  X(SCRATCH_REG6, 0x057E)                                                                         \
  X(SCRATCH_REG7, 0x057F)                                                                         \
  /* A write to a data register sets the word of its ramp at the index and advances the index. */ \
  /* The piecewise-linear ramp has three words a segment: red, green, blue. */                    \
  X(GAMMA_RAMP_INDEX, 0x1900)                                                                     \
  X(GAMMA_RAMP_TABLE_DATA, 0x1901)                                                                \
  X(GAMMA_RAMP_PWL_DATA, 0x1902)                                                                  \
  /* Read only: the vertical blanks so far. */                                                    \
  X(VBLANK_COUNT, 0x1910)                                                                         \
  X(VGT_HOS_MAX_TESS_LEVEL, 0x2286)                                                               \
  X(VGT_HOS_MIN_TESS_LEVEL, 0x2287)                                                               \
  X(RB_COLOR_CLEAR, 0x231E)                                                                       \
  X(RB_COLOR_CLEAR_LO, 0x231F)                                                                    \
  /* The first of the 24 floats of the six user clip planes. */                                   \
  X(PA_CL_UCP_0_X, 0x2388)
// clang-format on

namespace qor::graphics {

inline constexpr uint32_t kScratchRegisterCount = 8;

// Guest code reaches register n at kRegisterWindowBase + 4n.
inline constexpr uint32_t kRegisterWindowBase = 0x7FC80000;
inline constexpr uint32_t kRegisterWindowSize = 0x20000;

constexpr uint32_t RegisterWindowAddress(uint32_t index) { return kRegisterWindowBase + 4 * index; }

// The guest's interrupt routine is called with (source, its user data).
enum class InterruptSource : uint32_t { kVerticalBlank = 0, kCommandStream = 1 };

inline constexpr uint32_t kVerticalBlankRateHz = 60;

// Set in COHER_STATUS_PM4 from a write of that register until a wait on it has made memory
// coherent.
inline constexpr uint32_t kCoherencyPending = 1u << 31;

// RB_COPY_CONTROL holds the sample select in bits 4-6 and this in bits 20-21.
// VGT_DMA_SIZE holds the length of the index buffer, in indexes, in bits 0-23.
namespace xenos {
enum class CopyCommand : uint32_t { kRaw = 0, kConvert = 1, kConstantOne = 2, kNull = 3 };
}  // namespace xenos

// The payloads of the packets that synchronise with the guest. Addresses are physical and aligned
// to 4 bytes, and words in memory are big-endian.
//
//   YU_SWAP                        front buffer address, width, height
//   REG_RMW                        register, AND mask, OR mask
//   WAIT_REG_MEM                   poll word, register or address, reference, mask
//   COND_WRITE                     the same four, then register or address to write, value
//   MEM_WRITE                      address, values...
//   REG_TO_MEM                     register, address
//   EVENT_WRITE, EVENT_WRITE_ZPD   event initiator
//   EVENT_WRITE_SHD                event initiator, address, value
//   SET_BIN_MASK, SET_BIN_SELECT   high word, low word
//   INTERRUPT, NOP, ME_INIT, WAIT_FOR_IDLE, INVALIDATE_STATE   ignored
//
// A predicated packet runs when the bin mask and the bin select, both all ones at first, share a
// bit.
namespace pm4 {

inline constexpr uint32_t kSwapOpcode = 0x7A;

// The poll word holds the xenos::CompareFunction of (value & mask) against the reference, and
// these.
inline constexpr uint32_t kPollFunctionMask = 7;
inline constexpr uint32_t kPollMemory = 1u << 4;
inline constexpr uint32_t kCondWriteMemory = 1u << 8;

constexpr uint32_t MakePollWord(xenos::CompareFunction function, uint32_t flags = 0) {
  return static_cast<uint32_t>(function) | flags;
}

inline constexpr uint32_t kMaxIndirectBufferDepth = 8;

}  // namespace pm4
}  // namespace qor::graphics
