// The setters, and the packets that carry what they set.

#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {
namespace {

using xenos::CompareFunction;

constexpr uint32_t kColorInfoRegisters[] = {regno::RB_COLOR_INFO, regno::RB_COLOR1_INFO,
                                            regno::RB_COLOR2_INFO, regno::RB_COLOR3_INFO};
constexpr uint32_t kBlendRegisters[] = {regno::RB_BLENDCONTROL0, regno::RB_BLENDCONTROL1,
                                        regno::RB_BLENDCONTROL2, regno::RB_BLENDCONTROL3};
constexpr uint32_t kLargestSurface = 8192;

// Offsets are in bytes, so the distance from the first block is divided by 4 to index the copies
// by word.
uint32_t* CopyOf(Device* device, const RegisterBlock& block) {
  return device->register_copies + (block.offset - kRegisterBlocks[0].offset) / 4;
}

// Marks the whole texture-sized group that holds `word`, group 0 at bit 31 and group 3 at bit 28.
// Vertex fetches are shorter, so several share a bit and are sent together.
void MarkFetchDirty(Device* device, uint32_t word) {
  device->fetch_constants_dirty |= 0x80000000u >> (word / xenos::kTextureFetchConstantWords);
}

// Both words carry flags in their low bits. The size is rounded down to whole words to make room
// for the byte order, so 103 becomes 100, and the address must have its own low bits clear.
void MakeVertexFetch(const void* data, uint32_t size, uint32_t* fetch) {
  fetch[0] = PhysicalAddress(data) | Word(xenos::FetchConstantType::kVertex);
  fetch[1] = (size & ~3u) | Word(xenos::Endian::kSwapBytesIn32);
}

// Each dirty bit covers four constants, counted down from bit 63, so `start + count` must not pass
// 256. Setting 4 constants from 5 touches 5 to 8 and marks groups 1 and 2, which are bits 62 and
// 61.
void SetConstants(Vec4* copy, uint64_t& dirty, uint32_t start, const Vec4* data, uint32_t count) {
  memcpy(copy + start, data, count * sizeof(Vec4));
  for (uint32_t group = start / 4; 4 * group < start + count; ++group) {
    dirty |= uint64_t{1} << (63 - group);
  }
}

// Reads the surfaces from the device, so callers store the new one first. Target 0 decides, then
// the depth buffer; with neither, the register keeps its last value.
void OnSurfacesChanged(Device* device) {
  const Surface* lead = device->targets[0] ? device->targets[0] : device->depth_buffer;
  if (lead) SetRegister(device, regno::RB_SURFACE_INFO, lead->surface_info);
}

// One header covers consecutive registers. `last_word` is the last word written, not the next free
// one, so the values start one past it.
void WriteRun(Device* device, uint32_t first, const void* values, uint32_t count) {
  Write(device, pm4::MakeType0Header(first, count));
  memcpy(device->last_word + 1, values, 4 * count);
  device->last_word += count;
}

// Each bit of `dirty`, from the highest down, stands for `group_words` registers.
void FlushGroups(Device* device, uint64_t dirty, uint32_t first, const void* copy,
                 uint32_t group_words) {
  // `word` advances for unmarked groups too, which keeps each bit matched to its registers. With
  // 16 words to a group, bit 62 sends the 16 registers from `first + 16`.
  for (uint32_t word = 0; dirty != 0; dirty <<= 1, word += group_words) {
    if (dirty >> 63) {
      WriteRun(device, first + word, static_cast<const uint32_t*>(copy) + word, group_words);
    }
  }
}

// A null shader writes nothing, so the GPU keeps the program it had.
void WriteShader(Device* device, const Shader* shader, xenos::ShaderType type) {
  if (!shader) return;
  WriteCommand(device, pm4::Opcode::IM_LOAD, PhysicalAddress(shader->physical_words) | Word(type),
               shader->program->word_count);
}

}  // namespace

// Changes only the copy; FlushRegisters later sends the whole block that holds it. Bits outside
// `mask` survive, which lets several setters share a register. A number that is in no block has no
// effect.
void SetRegister(Device* device, uint32_t number, uint32_t value, uint32_t mask) {
  for (const RegisterBlock& block : kRegisterBlocks) {
    if (!block.registers.Contains(number)) continue;
    uint32_t& copy = CopyOf(device, block)[number - block.registers.first];
    copy = (copy & ~mask) | (value & mask);
    device->state_dirty |= 1u << (&block - kRegisterBlocks);
  }
}

void SetFloatRegister(Device* device, uint32_t number, float value) {
  SetRegister(device, number, __builtin_bit_cast(uint32_t, value));
}

// With neither target 0 nor a depth buffer bound, and no tiling, the result is an empty rectangle.
Rect SurfaceRect(const Device* device) {
  if (device->is_tiling()) return device->tiled_area;
  const Surface* lead = device->targets[0] ? device->targets[0] : device->depth_buffer;
  if (!lead) return {};
  return {0, 0, static_cast<int32_t>(lead->width()), static_cast<int32_t>(lead->height())};
}

// Uses right and bottom as width and height, which holds only for a rectangle that starts at 0, 0.
void ResetViewport(Device* device) {
  const Rect all = SurfaceRect(device);
  const Viewport viewport{0, 0, Word(all.right), Word(all.bottom), 0, 1};
  SetViewport(device, &viewport);
  SetScissorRect(device, &all);
}

// The pointer is stored first because the calls below read it. Changing target 0 replaces the
// viewport and the scissor, so a caller that wants its own must set them afterwards.
ROUTINE_AT(0x82163C20, void, SetRenderTarget)
(Device* device, uint32_t index, const Surface* surface) {
  device->targets[index] = surface;
  SetRegister(device, kColorInfoRegisters[index], surface ? surface->target_info : 0);
  // Each target has four bits of write mask, so index 2 touches only 0xF00 and the other targets
  // keep theirs.
  SetRegister(device, regno::RB_COLOR_MASK, surface ? ~0u : 0, 0xF << 4 * index);
  OnSurfacesChanged(device);
  if (index == 0) ResetViewport(device);
}

ROUTINE_AT(0x82163F70, void, SetDepthStencilSurface)(Device* device, const Surface* surface) {
  device->depth_buffer = surface;
  SetRegister(device, regno::RB_DEPTH_INFO, surface ? surface->target_info : 0);
  OnSurfacesChanged(device);
  if (!device->targets[0]) ResetViewport(device);
}

// Clip space runs from -1 to 1, hence half sizes as scales and the centre as offset. Y is negated
// because it points up there and down on the surface. For 1280 by 720 at 0, 0, a clip y of 1 gives
// -360 + 360, the top row.
ROUTINE_AT(0x82163B08, void, SetViewport)(Device* device, const Viewport* viewport) {
  const float half_width = 0.5f * viewport->width, half_height = 0.5f * viewport->height;
  SetFloatRegister(device, regno::PA_CL_VPORT_XSCALE, half_width);
  SetFloatRegister(device, regno::PA_CL_VPORT_XOFFSET, viewport->x + half_width);
  SetFloatRegister(device, regno::PA_CL_VPORT_YSCALE, -half_height);
  SetFloatRegister(device, regno::PA_CL_VPORT_YOFFSET, viewport->y + half_height);
  SetFloatRegister(device, regno::PA_CL_VPORT_ZSCALE, viewport->far_depth - viewport->near_depth);
  SetFloatRegister(device, regno::PA_CL_VPORT_ZOFFSET, viewport->near_depth);
}

ROUTINE_AT(0x82163A10, void, SetScissorRect)(Device* device, const Rect* rect) {
  device->scissor = *rect;
  device->state_dirty |= kScissorDirty;
}

// Unlike in SetPixelShader, the shader must not be null. Its literals share the constants that
// callers set, so each bind loads them again and overwrites what was there.
ROUTINE_AT(0x8217B540, void, SetVertexShader)(Device* device, const Shader* shader) {
  device->vertex_shader = shader;
  device->state_dirty |= kShadersDirty;
  SetVertexShaderConstantF(device, microcode::kFirstLiteral, shader->program->literals,
                           shader->program->literal_count);
}

ROUTINE_AT(0x8217B198, void, SetPixelShader)(Device* device, const Shader* shader) {
  using enum xenos::EdramMode;
  device->pixel_shader = shader;
  device->state_dirty |= kShadersDirty;
  SetRegister(device, regno::RB_MODECONTROL, Word(shader ? kColorDepth : kDepthOnly));
  if (!shader) return;
  SetPixelShaderConstantF(device, microcode::kFirstLiteral, shader->program->literals,
                          shader->program->literal_count);
}

// Each six-bit field holds its count less one, so counts run from 1 to 64, and 16 with 16 gives
// 0x0F0F. The mask spares bit 18, which SetGeneratedPosition sets in the same register.
ROUTINE_AT(0x8217B898, void, SetShaderGPRAllocation)
(Device* device, uint32_t, uint32_t vertex_registers, uint32_t pixel_registers) {
  SetRegister(device, regno::SQ_PROGRAM_CNTL, (vertex_registers - 1) | (pixel_registers - 1) << 8,
              0x3F3F);
}

ROUTINE_AT(0x8217B710, void, SetVertexDeclaration)
(Device* device, const VertexDeclaration* declaration) { device->declaration = declaration; }

// Streams take fetch constants downwards from `kFirstStreamConstant`, while SetTexture fills the
// same array upwards from word 0. `offset` must not pass the buffer's size: 1024 into 4096 bytes
// leaves 3072.
ROUTINE_AT(0x821644B0, void, SetStreamSource)
(Device* device, uint32_t stream, const Buffer* buffer, uint32_t offset, uint32_t) {
  const uint32_t word = (kFirstStreamConstant - stream) * xenos::kVertexFetchConstantWords;
  MakeVertexFetch(static_cast<const uint8_t*>(buffer->data) + offset, buffer->size - offset,
                  device->fetch_constants + word);
  MarkFetchDirty(device, word);
}

ROUTINE_AT(0x82163B88, void, SetIndices)(Device* device, const Buffer* buffer) {
  device->indexes = buffer;
}

ROUTINE_AT(0x82172788, void, SetTexture)(Device* device, uint32_t sampler, const Texture* texture) {
  const uint32_t word = sampler * xenos::kTextureFetchConstantWords;
  // Null still writes a fetch, that of a default Texture, so the sampler does not keep its old
  // one.
  GetPhysicalFetch(texture ? *texture : Texture{}, device->fetch_constants + word);
  MarkFetchDirty(device, word);
}

ROUTINE_AT(0x8217AD60, void, SetVertexShaderConstantF)
(Device* device, uint32_t start, const Vec4* data, uint32_t count) {
  SetConstants(device->vertex_constants, device->vertex_constants_dirty, start, data, count);
}

ROUTINE_AT(0x8217AE38, void, SetPixelShaderConstantF)
(Device* device, uint32_t start, const Vec4* data, uint32_t count) {
  SetConstants(device->pixel_constants, device->pixel_constants_dirty, start, data, count);
}

void SetDepthState(Device* device, const DepthState& state) {
  // Depth must be on for writes as well, even when the test always passes, or nothing would be
  // written.
  const bool uses_depth = state.test != CompareFunction::kAlways || state.writes;
  const bool uses_stencil = state.stencil_test != CompareFunction::kAlways ||
                            state.stencil_pass != xenos::StencilOp::kKeep;
  SetRegister(device, regno::RB_DEPTHCONTROL,
              uses_stencil | uses_depth << 1 | state.writes << 2 | Word(state.test) << 4 |
                  Word(state.stencil_test) << 8 | Word(state.stencil_pass) << 14);
  SetRegister(device, regno::RB_STENCILREFMASK, state.stencil_reference | /*masks*/ 0xFFFF00);
}

void SetBlend(Device* device, Blend blend) {
  using enum xenos::BlendFactor;
  constexpr xenos::BlendFactor kFactors[][2] = {
      {kOne, kZero}, {kSrcAlpha, kOneMinusSrcAlpha}, {kOne, kOne}};
  const auto [source, destination] = kFactors[Word(blend)];
  // These fill the low half of the register. The multiplication below repeats them in the high
  // half, so alpha blends as colour does: 0x0706 would become 0x07060706.
  const uint32_t factors = Word(source) | Word(destination) << 8;
  for (const uint32_t number : kBlendRegisters) SetRegister(device, number, factors * 0x10001);
}

// The mask keeps the change to two bits, as SetPrimitiveReset and SetDefaultState set others in
// this register.
void SetCull(Device* device, Cull cull) {
  SetRegister(device, regno::PA_SU_SC_MODE_CNTL,
              (cull == Cull::kFront) | (cull == Cull::kBack) << 1, 3);
}

void SetAlphaTest(Device* device, CompareFunction test, float reference) {
  SetRegister(device, regno::RB_COLORCONTROL, Word(test) | (test != CompareFunction::kAlways) << 3);
  SetFloatRegister(device, regno::RB_ALPHA_REF, reference);
}

void SetPrimitiveReset(Device* device, bool enabled) {
  SetRegister(device, regno::PA_SU_SC_MODE_CNTL, enabled << 21, 1 << 21);
}

void SetGeneratedPosition(Device* device, bool enabled) {
  SetRegister(device, regno::SQ_PROGRAM_CNTL, enabled << 18, 1 << 18);
}

void SetTessellation(Device* device, float level) {
  using enum xenos::VGTOutputPath;
  SetRegister(device, regno::VGT_OUTPUT_PATH_CNTL,
              Word(level > 0 ? kTessellationEnable : kVertexReuse));
  SetFloatRegister(device, regno::VGT_HOS_MIN_TESS_LEVEL, level);
  SetFloatRegister(device, regno::VGT_HOS_MAX_TESS_LEVEL, level);
}

// Each word holds 32 flags, so index 37 is bit 5 of word 1.
void SetBoolConstant(Device* device, uint32_t index, bool value) {
  uint32_t& word = device->bool_loop_constants[index / 32];
  word = (word & ~(1u << index % 32)) | Word(value) << index % 32;
  device->state_dirty |= kBoolLoopDirty;
}

// Loop constants follow the bool words in one array. Count 4, start 0 and step 1 pack to 0x10004.
void SetLoopConstant(Device* device, uint32_t index, uint8_t count, uint8_t start, uint8_t step) {
  device->bool_loop_constants[regno::kBoolConstants.count + index] =
      count | start << 8 | step << 16;
  device->state_dirty |= kBoolLoopDirty;
}

void SetDefaultState(Device* device) {
  constexpr uint32_t kWholeWindow = (xenos::kFloatConstantsPerStage - 1) << 12;
  constexpr uint32_t kDefaults[][2] = {
      {regno::PA_SC_SCREEN_SCISSOR_BR, Pair(kLargestSurface, kLargestSurface)},
      {regno::VGT_MAX_VTX_INDX, xenos::kVertexIndexMask},
      {regno::SQ_VS_CONST, kWholeWindow},
      {regno::SQ_PS_CONST, kWholeWindow | xenos::kFloatConstantsPerStage},
      {regno::PA_CL_CLIP_CNTL, 1 << 19},      // Clip depth runs from 0 to 1.
      {regno::PA_CL_VTE_CNTL, 1 << 10 | 63},  // The viewport applies, and w is not its reciprocal.
      {regno::PA_SU_SC_MODE_CNTL, 1 << 16},   // Vertices move with the tile.
      {regno::PA_SU_VTX_CNTL, Word(xenos::PixelCenter::kHalf)},
      {regno::PA_SU_POINT_SIZE, Pair(8, 8)},
      {regno::PA_SU_POINT_MINMAX, Pair(8, 8 * 256)},
  };
  for (const auto [number, value] : kDefaults) SetRegister(device, number, value);
  SetShaderGPRAllocation(device, 0, 16, 16);
  SetBlend(device, Blend::kOpaque);
  SetDepthState(device, {});
  SetAlphaTest(device, CompareFunction::kAlways);
  MarkAllDirty(device);
}

void MarkAllDirty(Device* device) {
  device->vertex_constants_dirty = device->pixel_constants_dirty = ~uint64_t{0};
  device->fetch_constants_dirty = device->state_dirty = ~0u;
}

// One changed register sends its whole block. The scissor, bool and shader bits share this mask
// with the blocks, so their bits must differ from each block's index.
void FlushRegisters(Device* device) {
  const uint64_t dirty = device->state_dirty;
  device->state_dirty = 0;
  for (const RegisterBlock& block : kRegisterBlocks) {
    if (dirty & 1u << (&block - kRegisterBlocks)) {
      WriteRun(device, block.registers.first, CopyOf(device, block), block.registers.count);
    }
  }
  if (dirty & kScissorDirty) {
    const Rect& scissor = device->scissor;
    WriteRegisters(device, regno::PA_SC_WINDOW_SCISSOR_TL, Pair(scissor.left, scissor.top),
                   Pair(scissor.right, scissor.bottom));
  }
  if (dirty & kBoolLoopDirty) {
    WriteRun(device, regno::kBoolLoopConstants.first, device->bool_loop_constants,
             regno::kBoolLoopConstants.count);
  }
  if (dirty & kShadersDirty) {
    WriteShader(device, device->vertex_shader, xenos::ShaderType::kVertex);
    WriteShader(device, device->pixel_shader, xenos::ShaderType::kPixel);
  }
}

void FlushState(Device* device) {
  constexpr uint32_t kGroupWords = 16;
  FlushRegisters(device);
  FlushGroups(device, device->vertex_constants_dirty, regno::FloatConstant(0),
              device->vertex_constants, kGroupWords);
  FlushGroups(device, device->pixel_constants_dirty,
              regno::FloatConstant(xenos::kFloatConstantsPerStage), device->pixel_constants,
              kGroupWords);
  // MarkFetchDirty counts down from bit 31 and FlushGroups from bit 63, hence the shift.
  FlushGroups(device, device->fetch_constants_dirty << 32, regno::kFetchConstants.first,
              device->fetch_constants, xenos::kTextureFetchConstantWords);
  device->vertex_constants_dirty = device->pixel_constants_dirty = 0;
  device->fetch_constants_dirty = 0;
}

// Writes straight into the commands and leaves the device's copy as it was. Marking the group
// makes the next FlushState put that copy back.
void WriteVertexFetch(Device* device, uint32_t constant, const void* data, uint32_t size) {
  uint32_t fetch[xenos::kVertexFetchConstantWords];
  MakeVertexFetch(data, size, fetch);
  WriteRegisters(device, regno::VertexFetchConstant(constant), fetch[0], fetch[1]);
  MarkFetchDirty(device, constant * xenos::kVertexFetchConstantWords);
}

// Surfaces, streams, textures and constants are not saved, so code that changes them within the
// scope has to set them again.
SavedState::SavedState(Device* device)
    : device_(device),
      vertex_shader_(device->vertex_shader),
      pixel_shader_(device->pixel_shader),
      scissor_(device->scissor) {
  memcpy(registers_, device->register_copies, sizeof registers_);
}

SavedState::~SavedState() {
  memcpy(device_->register_copies, registers_, sizeof registers_);
  device_->vertex_shader = vertex_shader_;
  device_->pixel_shader = pixel_shader_;
  device_->scissor = scissor_;
  // The copies came back without SetRegister, and the GPU may hold values sent in between, so
  // everything has to go out again.
  device_->state_dirty = ~0u;
}

}  // namespace sample::d3d
