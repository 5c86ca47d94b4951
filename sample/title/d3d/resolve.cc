// Clears and resolves. To the GPU each is the draw of one rectangle.

#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {
namespace {

using xenos::CompareFunction;

// A rectangle list takes three corners and the GPU works out the fourth. Only registers are
// flushed here, and the corners are copied into the segment, so the caller's array need not
// outlive the call.
void DrawRectangle(Device* device, uint32_t fetch_constant, const void* corners, uint32_t size) {
  FlushRegisters(device);
  WriteVertexFetch(device, fetch_constant, memcpy(AllocateData(device, size), corners, size), size);
  WriteDraw(device, xenos::PrimitiveType::kRectangleList, 0, 3);
}

// Each target has four bits in the mask, one for each component. Flags for targets 0 and 2 give
// 0xF0F if both are bound; an unbound target adds nothing.
uint32_t ClearMask(const Device* device, uint32_t flags) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < xenos::kMaxColorRenderTargets; ++i) {
    if (device->targets[i] && (flags & kClearTarget0 << i)) mask |= 0xF << 4 * i;
  }
  return mask;
}

uint32_t PackColor(const Vec4& color) {
  // Adding a half rounds to the nearest level: 0.5 gives 128. Values outside 0 to 1 are clamped
  // first, so no byte spills into its neighbour.
  const auto byte = [](float value) { return Word(Floor(255 * Saturate(value) + 0.5f)); };
  return byte(color.x) | byte(color.y) << 8 | byte(color.z) << 16 | byte(color.w) << 24;
}

// With a stencil of 0. A floating depth too small to be normalised counts as 0.
uint32_t PackDepth(const Surface& surface, float depth) {
  if (surface.target_info >> 16 == Word(xenos::DepthRenderTargetFormat::kD24S8)) {
    // The product of a float and a 24-bit number is exact in a double. A depth of 1 gives
    // 0xFFFFFF00, with the stencil in the low byte.
    return static_cast<int32_t>(Saturate(depth) * double{0xFFFFFF}) << 8;
  }
  // The difference between the exponent biases, 127 and 15, in the place of a float's exponent.
  constexpr uint32_t kExponentGap = 112 << 23;
  const auto bits = __builtin_bit_cast(uint32_t, Saturate(depth));
  // Depth 1 is 0x3F800000; less the gap it is 0x07800000, and the shifts make it 0xF0000000. The
  // shift by 3 drops mantissa bits that the format has no room for. Below 2 to the power -14 the
  // subtraction would give a wrong exponent or wrap around, hence the test.
  return depth < 0x1p-14f ? 0 : (bits - kExponentGap) >> 3 << 8;
}

uint32_t CopyControl(uint32_t flags, bool has_destination) {
  using enum xenos::CopyCommand;
  const uint32_t samples = flags / kResolveSample0 & 0xF;
  // The lowest sample bit wins: 0x40 leaves 4, which selects sample 2. With none set, all four are
  // averaged.
  const uint32_t select = samples ? __builtin_ctz(samples) : Word(xenos::CopySampleSelect::k0123);
  // The target's number and the two clear flags already stand where the register wants them, so
  // they pass straight through.
  return (flags & (7 | kResolveClearsTarget | kResolveClearsDepth)) | select << 4 |
         Word(has_destination ? kConvert : kNull) << 20;
}

// The GPU writes each pixel at its own coordinates, so a move shifts the texture's address.
void SetDestination(Device* device, const Texture& texture, uint32_t face, Point move) {
  constexpr int32_t kTile = xenos::kTextureTileWidthHeight;
  // Stepping one tile right skips 32 by 32 texels of 4 bytes. With a pitch of 1280, a move of (32,
  // 32) is 4 * (40960 + 1024) = 167936 bytes. The offset is signed because a move may go left or
  // up. Both parts must be whole tiles, or the address falls inside one.
  const int32_t offset = 4 * (move.y * static_cast<int32_t>(texture.pitch()) + move.x * kTile);
  SetRegister(device, regno::RB_COPY_DEST_BASE,
              PhysicalAddress(texture.texels()) + face * texture.size_bytes() + offset);
  SetRegister(device, regno::RB_COPY_DEST_PITCH, Pair(texture.pitch(), texture.height()));
  SetRegister(device, regno::RB_COPY_DEST_INFO,
              Word(xenos::Endian::kSwapBytesIn32) | Word(texture.format()) << 7);
}

}  // namespace

ROUTINE_AT(0x8217F260, void, ClearF)
(Device* device, uint32_t flags, const Rect* rect, const Vec4* color, float depth, uint32_t,
 uint32_t stencil) {
  Reserve(device);
  // Taken before the first change below, so that it holds the caller's state.
  const SavedState saved(device);
  const uint32_t mask = ClearMask(device, flags);
  SetRegister(device, regno::RB_COLOR_MASK, mask);
  SetVertexShader(device, GetShader(microcode::kPlainVs));
  // Without a colour target to clear, the draw needs no pixel shader and writes depth only.
  SetPixelShader(device, mask ? GetShader(microcode::kClearPs) : nullptr);
  SetGeneratedPosition(device, false);
  SetBlend(device, Blend::kOpaque);
  SetCull(device, Cull::kNone);
  SetAlphaTest(device, CompareFunction::kAlways);
  using enum xenos::StencilOp;
  // Both tests keep their default of always passing, so the old contents cannot hold back the
  // clear.
  SetDepthState(device, {.writes = (flags & kClearDepth) != 0,
                         .stencil_pass = flags & kClearStencil ? kReplace : kKeep,
                         .stencil_reference = static_cast<uint8_t>(stencil)});
  // The corners span -1 to 1 and so fill the viewport; the scissor alone narrows the clear to
  // `rect`.
  ResetViewport(device);
  if (rect) SetScissorRect(device, rect);

  const Vec4 fill = color ? *color : Vec4{};
  const PlainVertex corners[] = {
      {{-1, 1, depth}, fill}, {{1, 1, depth}, fill}, {{-1, -1, depth}, fill}};
  DrawRectangle(device, kFirstStreamConstant, corners, sizeof corners);
}

ROUTINE_AT(0x821685D0, void, Resolve)
(Device* device, uint32_t flags, const Rect* rect, const Texture* destination, const Point* point,
 uint32_t, uint32_t face, const Vec4* clear_color, float clear_depth) {
  Reserve(device);
  const SavedState saved(device);
  const Rect area = rect ? *rect : SurfaceRect(device);
  // In this mode the rectangle drawn below copies out of EDRAM instead of shading pixels.
  SetRegister(device, regno::RB_MODECONTROL, Word(xenos::EdramMode::kCopy));
  SetRegister(device, regno::RB_COPY_CONTROL, CopyControl(flags, destination != nullptr));
  SetScissorRect(device, &area);
  if (destination) {
    // A tile lies at the origin of its surface.
    const Point from = device->is_tiling() ? Point{} : Point{area.left, area.top};
    const Point to = point ? *point : Point{};
    // Outside a tiled pass, an area at (64, 32) sent to (0, 0) moves by (-64, -32).
    SetDestination(device, *destination, face, {to.x - from.x, to.y - from.y});
  }
  if (clear_color) SetRegister(device, regno::RB_COLOR_CLEAR, PackColor(*clear_color));
  // The depth buffer is looked at only under this flag, and must then be bound, as its format
  // decides the packing.
  if (flags & kResolveClearsDepth) {
    SetRegister(device, regno::RB_DEPTH_CLEAR, PackDepth(*device->depth_buffer, clear_depth));
  }

  const float left = area.left, top = area.top, right = area.right, bottom = area.bottom;
  // Three corners of two floats, in pixels: top left, top right and bottom right.
  const float corners[] = {left, top, right, top, right, bottom};
  DrawRectangle(device, 0, corners, sizeof corners);
}

}  // namespace sample::d3d
