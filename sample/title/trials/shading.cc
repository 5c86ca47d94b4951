// The shaders and textures that the island does not use.

#include "sample/title/trials/cells.h"

namespace sample {
namespace {

using d3d::Word;
using xenos::CompareFunction;

void SetPixel(microcode::Name name) { SetPixelShader(gpu.device, d3d::GetShader(name)); }

// Twice two quarters of red, and in the second cell the green that its vertices choose as well.
void DrawPalette() {
  // These land in registers 32 to 35. The loop runs twice, from 1 in steps of 2, and so adds
  // entries 1 and 3: 0.25 + 0.25 = 0.5 of red. The blue entries would show if it started or
  // stepped wrongly.
  constexpr Vec4 kSummed[] = {kBlue, {0.25f, 0, 0, 0}, kBlue, {0.25f, 0, 0, 0}};
  constexpr Vec4 kChosen[] = {kBlue, kBlue, kGreen};
  d3d::Device* device = gpu.device;
  SetShaders(device, microcode::kPaletteVs, microcode::kPlainPs);
  SetVertexShaderConstantF(device, 32, kSummed, 4);
  SetVertexShaderConstantF(device, 40, kChosen, 3);
  SetLoopConstant(device, 0, 2, 1, 2);
  SetBoolConstant(device, 0, true);
  // The 2 is the place of green in `kChosen`, behind two blues. Only the last component differs
  // between the two cells.
  Cell(0, {2, 0, 0, 0}).Draw();
  Cell(1, {2, 0, 0, 1}).Draw();
  BeginCells();
}

void DrawCutouts() {
  const d3d::Texture& lattice = *gpu.texture(TextureId::kLattice);
  SetAlphaTest(gpu.device, CompareFunction::kGreater, 0.5f);
  ShowTexture(2, lattice);
  // The fixed alpha test is off again before cell 3, so there the holes can come only from the
  // shader.
  SetAlphaTest(gpu.device, CompareFunction::kAlways);
  SetPixel(microcode::kCutoutPs);
  DrawTexturedCell(3, lattice);
}

// The depth that the shader writes hides what follows it.
void DrawTwoTargets() {
  // EDRAM tiles hold 80 by 16 samples, so each of these surfaces takes 1 by 4 tiles. Bases 8 tiles
  // apart keep the three from overlapping.
  static const d3d::Surface first = d3d::ColorSurface(64, 64, kGlowTile);
  static const d3d::Surface second = d3d::ColorSurface(64, 64, kGlowTile + 8);
  static const d3d::Surface depth = d3d::DepthSurface(64, 64, kGlowTile + 16);
  static const d3d::Texture pictures[] = {d3d::CreateTexture({64, 64}),
                                          d3d::CreateTexture({64, 64})};
  BindSurfaces(&first, &depth);
  SetRenderTarget(gpu.device, 1, &second);
  ClearDepth(0);
  SetDepthState(gpu.device, {CompareFunction::kGreaterEqual, true});
  SetPixel(microcode::kTwoTargetsPs);
  Cover({0, 0, 1, 0.8f}, 0.1f);
  // By the depth of its geometry this cover would win, as 0.9 is more than 0.1. It stays hidden
  // only if the test uses the depth that the shader wrote for the first cover.
  Cover({1, 0, 0, 0.4f}, 0.9f);
  ResolveInto(pictures[0], 0);
  ResolveInto(pictures[1], 1);
  // The second target is taken away before the cells are drawn, or they would be drawn with it
  // still bound.
  SetRenderTarget(gpu.device, 1, nullptr);
  BeginCells();
  ShowTexture(5, pictures[0]);
  ShowTexture(6, pictures[1]);
}

// Filled by the CPU.
d3d::Texture PlainTexture(uint32_t texel) {
  const d3d::Texture texture = d3d::CreateTexture({32, 32});
  // Every word gets the same value, so the tiled order of the texels doesn't matter. The unlock
  // has to follow the writes.
  for (uint32_t i = 0; i < texture.size_bytes() / 4; ++i) texture.texels()[i] = texel;
  TextureUnlock(&texture);
  return texture;
}

// The texture is taken by value, so the caller's fetch words stay as they were. The value is ORed
// in, so the field must be zero beforehand, or old and new bits would mix.
d3d::Texture WithField(d3d::Texture texture, uint32_t word, uint32_t shift, uint32_t value) {
  texture.fetch[word] |= value << shift;
  return texture;
}

void DrawSolidTextures() {
  // The cube's second face, and with it the volume's third slice.
  constexpr Vec4 kPlaces[][2] = {{{-1, 0.1f, 0.2f, 0}, {}},
                                 {{-1, 0.1f, 0.2f, 0}, {0.5f, 0.5f, 0.625f, 1}}};
  SetPixel(microcode::kSolidTexturesPs);
  SetTexture(gpu.device, 1, gpu.texture(TextureId::kVolume));
  // The direction is longest along negative x, which selects cube face 1. In the second cell 0.625
  // is 2.5 / 4, the middle of the third of four slices.
  for (uint32_t i = 0; i < 2; ++i) {
    SetPixelShaderConstantF(gpu.device, 0, kPlaces[i], 2);
    DrawTexturedCell(8 + i, *gpu.texture(TextureId::kCube));
  }
}

// Stores a cell's corners, and draws from what it stored.
void DrawExported() {
  // As a float this has the exponent 150 - 127 = 23 and an empty mantissa, so it is 2^23. A small
  // integer ORed into the low bits survives exactly: `kMarker | 4` is 2^23 + 4.
  constexpr uint32_t kMarker = 150 << 23;
  static const d3d::Buffer stored{.data = d3d::AllocatePhysical(32), .size = 32};
  // The address counts words of four bytes. The last entry allows four elements, and four corners
  // of two floats fill the 32 bytes of `stored`.
  const uint32_t stream[] = {d3d::PhysicalAddress(stored.data) / 4 | 1 << 30, kMarker,
                             kMarker | Word(xenos::TextureFormat::k_32_32_FLOAT) << 8 |
                                 Word(xenos::Endian::kSwapBytesIn32),
                             kMarker | 4};
  const Cell cell(1);
  // The stream goes in bit for bit, since converting it to floats would destroy the packed fields.
  // Register 1 holds the colour, and registers 4 to 7 the corners, one for each of the four
  // points.
  Vec4 constants[8] = {__builtin_bit_cast(Vec4, stream), kCyan};
  for (uint32_t i = 0; i < 4; ++i) constants[4 + i] = Extend(cell.corners[i].position, 1);
  SetVertexShaderConstantF(gpu.device, 0, constants, 8);
  SetShaders(gpu.device, microcode::kExportVs, microcode::kPlainPs);
  DrawVertices(gpu.device, xenos::PrimitiveType::kPointList, 0, 4);

  // This draw reads the corners back from `stored`, 8 bytes a vertex, so it has to come after the
  // one that writes them.
  SetShaders(gpu.device, microcode::kCornersVs, microcode::kPlainPs);
  SetStreamSource(gpu.device, 0, &stored, 0, 8);
  DrawVertices(gpu.device, xenos::PrimitiveType::kTriangleStrip, 0, 4);
}

}  // namespace

void DrawShaders(uint32_t) {
  DrawPalette();
  DrawCutouts();
  SetGeneratedPosition(gpu.device, true);
  SetPixel(microcode::kPositionPs);
  Cell(4).Draw();
  SetGeneratedPosition(gpu.device, false);
  DrawTwoTargets();
}

void DrawTextures(uint32_t) {
  // Multiplying by 0x55 copies a two-bit value into four neighbouring fields: 3 * 0x55 is 0xFF.
  constexpr uint32_t kSignsWord = 0, kSignsShift = 2, kEveryComponent = 0x55;
  constexpr uint32_t kExponentWord = 3, kExponentShift = 13, kBiasWord = 4, kBiasShift = 12;
  // A cell is 128 pixels wide and the first level 64 texels. The size lies a little above each
  // level's, because drivers differ in how they round the level.
  const d3d::Texture& levels = *gpu.texture(TextureId::kLevels);
  const auto show_level = [](uint32_t number, const d3d::Texture& texture, uint32_t level) {
    // For level 3 the size is 2.4 * 8 = 19.2, so 19.2 * 64 texels fall on 128 pixels. That is 9.6
    // texels a pixel, and its base-two logarithm of about 3.26 rounds to 3.
    ShowTexture(number, texture, 2.4f * (1 << level));
  };
  for (uint32_t level = 0; level < 5; ++level) show_level(level, levels, level);
  // The bias counts in 32nds of a level, so this shows level 2 at the size that gives level 0 in
  // the first cell.
  show_level(5, WithField(levels, kBiasWord, kBiasShift, 2 * 32), 0);

  // Each byte is 0x40, which reads as about 0.25 unsigned and 0.5 signed. An exponent of 1 doubles
  // the unsigned value.
  static const d3d::Texture grey = PlainTexture(0x40404040);
  const auto with_sign = [](xenos::TextureSign sign) {
    return WithField(grey, kSignsWord, kSignsShift, Word(sign) * kEveryComponent);
  };
  ShowTexture(16, grey);
  ShowTexture(17, with_sign(xenos::TextureSign::kSigned));
  ShowTexture(18, with_sign(xenos::TextureSign::kGamma));
  ShowTexture(19, WithField(grey, kExponentWord, kExponentShift, 1));
  SetPixelShaderConstantF(gpu.device, 0, &kMagenta, 1);
  SetBoolConstant(gpu.device, 128, true);
  ShowTexture(20, grey);
  // Switched off at once, so that only cell 20 is drawn with it.
  SetBoolConstant(gpu.device, 128, false);
  DrawSolidTextures();
}

// The host's own renderer draws neither of these.
void DrawEmulatorOnly(uint32_t) {
  const Vec4 patch[] = {Cell(0).area(), kMagenta};
  SetShaders(gpu.device, microcode::kPatchVs, microcode::kPlainPs);
  SetVertexShaderConstantF(gpu.device, 0, patch, 2);
  SetTessellation(gpu.device, 4);
  DrawVertices(gpu.device, xenos::PrimitiveType::kQuadPatch, 0, 1);
  // Tessellation ends here because DrawExported goes on to draw plain points and a strip.
  SetTessellation(gpu.device, 0);
  DrawExported();
}

}  // namespace sample
