// Resolves of every kind, and surfaces that share their EDRAM.

#include "sample/title/base/report.h"
#include "sample/title/trials/cells.h"

namespace sample {
namespace {

using enum xenos::TextureFormat;
using xenos::CompareFunction;
using TargetFormat = xenos::ColorRenderTargetFormat;

constexpr uint32_t kSize = 64;
constexpr auto kPoint = xenos::TextureFilter::kPoint;

const d3d::Surface small_color = d3d::ColorSurface(kSize, kSize, kGlowTile);
const d3d::Surface small_depth = d3d::DepthSurface(kSize, kSize, kGlowTile + 32);

void Show(uint32_t cell, const d3d::Texture& texture) {
  BeginCells();
  ShowTexture(cell, texture);
}

// The second resolve finds what the first one cleared to, and the depth that it left.
void ResolveWithClears() {
  static const d3d::Texture before = d3d::CreateTexture({kSize, kSize});
  static const d3d::Texture after = d3d::CreateTexture({kSize, kSize});
  BindSurfaces(&small_color, &small_depth);
  ClearDepth(0);
  Cover(kRed);
  Resolve(gpu.device, d3d::kResolveClearsTarget | d3d::kResolveClearsDepth, nullptr, &before,
          nullptr, 0, 0, &kGreen, 0.5f);
  SetDepthState(gpu.device, {CompareFunction::kGreaterEqual});
  Cover(kBlue, 0.4f);
  ResolveInto(after);
  Show(0, before);
  Show(1, after);
}

void ResolveCubeFace() {
  static const d3d::Texture cube = d3d::CreateTexture(
      {.width = kSize, .height = kSize, .dimension = xenos::DataDimension::kCube});
  constexpr Vec4 kTowardsFace3[] = {{0.1f, -1, 0.1f, 0}, {}};
  BindSurfaces(&small_color, nullptr);
  for (uint32_t face = 0; face < xenos::kCubeFaceCount; ++face) {
    Cover(face == 3 ? kYellow : kRed);
    Resolve(gpu.device, 0, nullptr, &cube, nullptr, 0, face, nullptr, 0);
  }
  BeginCells();
  SetPixelShader(gpu.device, d3d::GetShader(microcode::kSolidTexturesPs));
  SetPixelShaderConstantF(gpu.device, 0, kTowardsFace3, 2);
  SetTexture(gpu.device, 1, gpu.texture(TextureId::kVolume));
  DrawTexturedCell(2, cube);
  BeginCells();
}

// A depth of 0x00FF00 and a stencil of 0 are the bytes of blue.
void ReadDepthAsColor() {
  static const d3d::Texture depth = d3d::CreateTexture({kSize, kSize, k_24_8, kPoint});
  BindSurfaces(nullptr, &small_depth);
  ClearDepth(float{0x00FF00} / 0xFFFFFF);
  ResolveInto(depth, d3d::kResolveDepth);
  Show(3, d3d::CreateTexture({.width = kSize, .height = kSize, .texels = depth.texels()}));
}

// The first eight floats of a tiled texture are four texels of each of its first two rows.
void ReadResolveAsVertices() {
  static const d3d::Surface surface =
      d3d::ColorSurface(kSize, kSize, kGlowTile + 48, TargetFormat::k_32_FLOAT);
  static const d3d::Texture floats = d3d::CreateTexture({kSize, kSize, k_32_FLOAT, kPoint});
  const Cell cell(4);
  BindSurfaces(&surface, nullptr);
  for (int32_t i = 0; i < 8; ++i) {
    const Vec3 corner = cell.corners[i / 2].position;
    const d3d::Rect texel{i % 4, i / 4, i % 4 + 1, i / 4 + 1};
    ClearColor({i % 2 ? corner.y : corner.x}, &texel);
  }
  ResolveInto(floats);

  const d3d::Buffer vertices{.data = floats.texels(), .size = 32};
  BeginCells();
  SetVertexShader(gpu.device, d3d::GetShader(microcode::kCornersVs));
  SetVertexShaderConstantF(gpu.device, 1, &kCyan, 1);
  SetStreamSource(gpu.device, 0, &vertices, 0, 8);
  DrawVertices(gpu.device, xenos::PrimitiveType::kTriangleStrip, 0, 4);
  BeginCells();
}

// The CPU writes over a resolve, and then the memory is given back.
void OverwriteResolve() {
  const d3d::Texture texture = d3d::CreateTexture({kSize, kSize});
  BindSurfaces(&small_color, nullptr);
  Cover(kRed);
  ResolveInto(texture);
  BlockUntilIdle(gpu.device);
  for (uint32_t i = 0; i < texture.size_bytes() / 4; ++i) texture.texels()[i] = 0xFFFF00FF;
  TextureUnlock(&texture);
  Show(5, texture);
  BlockUntilIdle(gpu.device);
  kernel::MmFreePhysicalMemory(texture.texels());
}

// The host's renderer knows this one as a resolve that the CPU reads.
void ReadResolveOnCpu() {
  static const d3d::Texture texture = d3d::CreateTexture({kSize, kSize});
  memset(texture.texels(), 0x11, texture.size_bytes());
  BindSurfaces(&small_color, nullptr);
  Cover(kGreen);
  ResolveScene(gpu.device, 0, nullptr, &texture, nullptr, 0, 0, nullptr, 0);
  BlockUntilIdle(gpu.device);
  Report("resolve read ", Hex{texture.texels()[0]});
}

// Drawn with four samples a pixel, and drawn as the plain surface of those samples.
void ResolveSamples() {
  static const d3d::Surface sampled =
      d3d::ColorSurface(80, kSize, kGlowTile + 64, {}, xenos::MsaaSamples::k4X);
  static const d3d::Surface alias = d3d::ColorSurface(160, 2 * kSize, kGlowTile + 64);
  static const d3d::Texture pictures[] = {d3d::CreateTexture({80, kSize}),
                                          d3d::CreateTexture({80, kSize})};
  for (uint32_t i = 0; i < 2; ++i) {
    BindSurfaces(i == 0 ? &sampled : &alias, nullptr);
    Cover(i == 0 ? kRed : kGreen);
    BindSurfaces(&sampled, nullptr);
    ResolveInto(pictures[i]);
    Show(i, pictures[i]);
  }
}

void ResolveOtherFormat() {
  static const d3d::Surface surface =
      d3d::ColorSurface(kSize, kSize, kGlowTile, TargetFormat::k_2_10_10_10);
  static const d3d::Texture picture = d3d::CreateTexture({kSize, kSize, k_2_10_10_10});
  BindSurfaces(&surface, nullptr);
  Cover(kBlue);
  ResolveInto(picture);
  Show(2, picture);
}

// An alpha of one half is the top byte of a depth of one half, which only the first draw passes.
void DrawColorIntoDepth() {
  static const d3d::Surface target = d3d::ColorSurface(80, kSize, kGlowTile + 96);
  static const d3d::Surface depth = d3d::DepthSurface(80, kSize, kGlowTile + 112);
  static const d3d::Surface over_depth = d3d::ColorSurface(80, kSize, kGlowTile + 112);
  static const d3d::Texture picture = d3d::CreateTexture({80, kSize});
  BindSurfaces(&target, &depth);
  ClearDepth(0);
  BindSurfaces(&over_depth, nullptr);
  Cover({0, 0, 0, 0.5f});
  BindSurfaces(&target, &depth);
  SetDepthState(gpu.device, {CompareFunction::kGreaterEqual});
  Cover(kYellow, 0.6f);
  Cover(kRed, 0.4f);
  ResolveInto(picture);
  Show(3, picture);
}

}  // namespace

void DrawResolves(uint32_t) {
  ResolveWithClears();
  ResolveCubeFace();
  ReadDepthAsColor();
  ReadResolveAsVertices();
  OverwriteResolve();
  ReadResolveOnCpu();
}

void DrawAliases(uint32_t) {
  ResolveSamples();
  ResolveOtherFormat();
  DrawColorIntoDepth();
}

}  // namespace sample
