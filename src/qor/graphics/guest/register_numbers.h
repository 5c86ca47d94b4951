// The numbers of the console GPU's registers: regno::RB_SURFACE_INFO and so on.
// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

#include "qor/graphics/guest/project_values.h"
#include "qor/graphics/guest/xenos.h"

// X(name, number) for every register that has a name of its own.
#define QOR_GPU_REGISTERS(X)                \
  X(CP_RB_WPTR, 0x01C5)                     \
  X(SCRATCH_UMSK, 0x01DC)                   \
  X(SCRATCH_ADDR, 0x01DD)                   \
  X(COHER_SIZE_PM4, 0x0A29)                 \
  X(COHER_BASE_PM4, 0x0A2A)                 \
  X(COHER_STATUS_PM4, 0x0A2B)               \
  X(RB_SURFACE_INFO, 0x2000)                \
  X(RB_COLOR_INFO, 0x2001)                  \
  X(RB_DEPTH_INFO, 0x2002)                  \
  X(RB_COLOR1_INFO, 0x2003)                 \
  X(RB_COLOR2_INFO, 0x2004)                 \
  X(RB_COLOR3_INFO, 0x2005)                 \
  X(PA_SC_SCREEN_SCISSOR_TL, 0x200E)        \
  X(PA_SC_SCREEN_SCISSOR_BR, 0x200F)        \
  X(PA_SC_WINDOW_OFFSET, 0x2080)            \
  X(PA_SC_WINDOW_SCISSOR_TL, 0x2081)        \
  X(PA_SC_WINDOW_SCISSOR_BR, 0x2082)        \
  X(VGT_MAX_VTX_INDX, 0x2100)               \
  X(VGT_MIN_VTX_INDX, 0x2101)               \
  X(VGT_INDX_OFFSET, 0x2102)                \
  X(VGT_MULTI_PRIM_IB_RESET_INDX, 0x2103)   \
  X(RB_COLOR_MASK, 0x2104)                  \
  X(RB_BLEND_RED, 0x2105)                   \
  X(RB_BLEND_GREEN, 0x2106)                 \
  X(RB_BLEND_BLUE, 0x2107)                  \
  X(RB_BLEND_ALPHA, 0x2108)                 \
  X(RB_STENCILREFMASK_BF, 0x210C)           \
  X(RB_STENCILREFMASK, 0x210D)              \
  X(RB_ALPHA_REF, 0x210E)                   \
  X(PA_CL_VPORT_XSCALE, 0x210F)             \
  X(PA_CL_VPORT_XOFFSET, 0x2110)            \
  X(PA_CL_VPORT_YSCALE, 0x2111)             \
  X(PA_CL_VPORT_YOFFSET, 0x2112)            \
  X(PA_CL_VPORT_ZSCALE, 0x2113)             \
  X(PA_CL_VPORT_ZOFFSET, 0x2114)            \
  X(SQ_PROGRAM_CNTL, 0x2180)                \
  X(SQ_CONTEXT_MISC, 0x2181)                \
  X(SQ_INTERPOLATOR_CNTL, 0x2182)           \
  X(VGT_EVENT_INITIATOR, 0x21F9)            \
  X(VGT_DMA_BASE, 0x21FA)                   \
  X(VGT_DMA_SIZE, 0x21FB)                   \
  X(VGT_DRAW_INITIATOR, 0x21FC)             \
  X(RB_DEPTHCONTROL, 0x2200)                \
  X(RB_BLENDCONTROL0, 0x2201)               \
  X(RB_COLORCONTROL, 0x2202)                \
  X(PA_CL_CLIP_CNTL, 0x2204)                \
  X(PA_SU_SC_MODE_CNTL, 0x2205)             \
  X(PA_CL_VTE_CNTL, 0x2206)                 \
  X(RB_MODECONTROL, 0x2208)                 \
  X(RB_BLENDCONTROL1, 0x2209)               \
  X(RB_BLENDCONTROL2, 0x220A)               \
  X(RB_BLENDCONTROL3, 0x220B)               \
  X(PA_SU_POINT_SIZE, 0x2280)               \
  X(PA_SU_POINT_MINMAX, 0x2281)             \
  X(VGT_OUTPUT_PATH_CNTL, 0x2284)           \
  X(VGT_HOS_CNTL, 0x2285)                   \
  X(PA_SU_VTX_CNTL, 0x2302)                 \
  X(SQ_VS_CONST, 0x2307)                    \
  X(SQ_PS_CONST, 0x2308)                    \
  X(RB_COPY_CONTROL, 0x2318)                \
  X(RB_COPY_DEST_BASE, 0x2319)              \
  X(RB_COPY_DEST_PITCH, 0x231A)             \
  X(RB_COPY_DEST_INFO, 0x231B)              \
  X(RB_DEPTH_CLEAR, 0x231D)                 \
  X(RB_COPY_SURFACE_SLICE, 0x2323)          \
  X(RB_SAMPLE_COUNT_CTL, 0x2324)            \
  X(RB_SAMPLE_COUNT_ADDR, 0x2325)           \
  X(PA_SU_POLY_OFFSET_FRONT_SCALE, 0x2380)  \
  X(PA_SU_POLY_OFFSET_FRONT_OFFSET, 0x2381) \
  X(PA_SU_POLY_OFFSET_BACK_SCALE, 0x2382)   \
  X(PA_SU_POLY_OFFSET_BACK_OFFSET, 0x2383)  \
  X(SHADER_CONSTANT_FLUSH_FETCH_0, 0x5000)  \
  X(SHADER_CONSTANT_FLUSH_FETCH_1, 0x5001)  \
  X(SHADER_CONSTANT_FLUSH_FETCH_2, 0x5002)  \
  QOR_GPU_PROJECT_REGISTERS(X)

namespace qor::graphics::regno {

// The list puts nothing between its entries, so the macro brings its own semicolon.
#define QOR_GPU_REGISTER_NUMBER(name, number) inline constexpr uint32_t name = number;
// The highest number in the list is 0x5002. An entry above it needs a larger kRegisterCount, which
// sizes the array in RegisterFile.
QOR_GPU_REGISTERS(QOR_GPU_REGISTER_NUMBER)
#undef QOR_GPU_REGISTER_NUMBER

inline constexpr uint32_t kRegisterCount = 0x5003;

// A run of consecutive registers.
struct Range {
  uint32_t first;
  uint32_t count;

  // One past the last register.
  constexpr uint32_t end() const { return first + count; }
  // An index below `first` wraps round to a huge unsigned number, so one comparison checks both
  // ends: for a range from 0x4908, index 0x4907 gives 0xFFFFFFFF.
  constexpr bool Contains(uint32_t index) const { return index - first < count; }
  // Whether all `length` registers from `index` on lie in the range. The index is checked first so
  // that the subtraction can't wrap, and `index + length`, which could overflow, is never formed.
  // With first 0x100 and count 8, index 0x106 leaves room for 2 registers, so a length of 3 fails.
  constexpr bool Contains(uint32_t index, uint32_t length) const {
    return Contains(index) && length <= end() - index;
  }
};

// The base that pm4::ConstantWordRegister adds to offsets in the context bank: offset 0x104 is
// RB_COLOR_MASK, 0x2104.
inline constexpr uint32_t kFirstContextRegister = 0x2000;
// Four registers a constant. The fetch constants start 0x800 registers further on, which leaves
// room for 512 constants.
inline constexpr Range kFloatConstants{0x4000, 4 * xenos::kFloatConstantCount};
// Texture and vertex fetch constants are two views of these same registers; the size is counted in
// texture constants.
inline constexpr Range kFetchConstants{
    0x4800, xenos::kTextureFetchConstantCount* xenos::kTextureFetchConstantWords};
// One bit a constant, 32 to a register: constant 40 is bit 8 of register 0x4901.
inline constexpr Range kBoolConstants{0x4900, xenos::kBoolConstantCount / 32};
inline constexpr Range kLoopConstants{0x4908, xenos::kLoopConstantCount};
// Both banks as a single run. This holds only while the bool registers end exactly where the loop
// constants begin, at 0x4908, which takes eight registers or 256 bool constants.
inline constexpr Range kBoolLoopConstants{kBoolConstants.first,
                                          kBoolConstants.count + kLoopConstants.count};

// The first register of constant n. The pixel shader's float constants usually start at n = 256.
constexpr uint32_t FloatConstant(uint32_t n) { return kFloatConstants.first + 4 * n; }
// With six words a constant, constant 2 starts at 0x480C. Like its neighbours, this doesn't check
// n.
constexpr uint32_t TextureFetchConstant(uint32_t n) {
  return kFetchConstants.first + xenos::kTextureFetchConstantWords * n;
}
// Same base as the texture constants but its own stride, so a given n generally names different
// registers in the two functions, and writing a constant of one kind overwrites those of the other
// kind that overlap it.
constexpr uint32_t VertexFetchConstant(uint32_t n) {
  return kFetchConstants.first + xenos::kVertexFetchConstantWords * n;
}
// The X register of plane n, with Y, Z and W after it. The last plane, n = 5, starts at 0x239C.
constexpr uint32_t UserClipPlane(uint32_t n) { return PA_CL_UCP_0_X + 4 * n; }

}  // namespace qor::graphics::regno
