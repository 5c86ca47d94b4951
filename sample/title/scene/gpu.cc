/*
 * Creates the device, the surfaces and the front buffer, and loads scene.bin into the shared `gpu`
 * object. StartGpu has to come before the other calls, which all draw through gpu.device. The pack
 * stays in one block of memory: meshes and textures point into it and are not copies, so it must
 * remain in place as long as they are used.
 */
#include "sample/title/scene/gpu.h"

#include "sample/title/base/file.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/scene/canvas.h"
#include "sample/title/scene/menu_pictures.h"

namespace sample {

Gpu gpu;

using d3d::Resolve;
CALL_RETURNING_TO(0x825868A4, ResolveOpaqueDepth, Resolve);
CALL_RETURNING_TO(0x82586834, ResolveScene, Resolve);

namespace {

const uint8_t* ReadPack() {
  File file("game:\\scene.bin");
  const uint32_t size = file.size();
  if (size < sizeof(PackIndex)) return nullptr;
  // The GPU reads vertices, indexes and texels straight from this block, which is why it is
  // physical memory.
  auto* bytes = static_cast<uint8_t*>(d3d::AllocatePhysical(size, d3d::Pages::kLarge));
  if (!bytes || file.Read(bytes, size) != size) return nullptr;
  const auto* index = reinterpret_cast<const PackIndex*>(bytes);
  // The size in the index catches a file that was cut short but still begins with the right magic.
  if (index->magic != kPackMagic || index->file_size != size) return nullptr;
  // The GPU does not look into the CPU's cache, so the bytes have to reach memory before the first
  // draw.
  d3d::FlushCpuRange(bytes, bytes + size);
  return bytes;
}

Mesh LocateMesh(const uint8_t* file, const PackedMesh& mesh) {
  using enum xenos::IndexFormat;
  // Offsets count from the start of the file. 300 indexes of 2 bytes make a buffer of 600 bytes;
  // any index size but 2 is taken as 32 bits.
  return {{.data = file + mesh.vertex_offset, .size = mesh.vertex_bytes},
          {.data = file + mesh.index_offset,
           .size = mesh.index_count * mesh.index_bytes,
           .index_format = mesh.index_bytes == 2 ? kInt16 : kInt32},
          mesh.index_count,
          mesh.bounds};
}

d3d::Texture LocateTexture(const uint8_t* file, const uint32_t* fetch) {
  d3d::Texture texture{};
  memcpy(texture.fetch, fetch, sizeof texture.fetch);
  // The pack holds an offset where the GPU expects an address. The low bits of the word belong to
  // other fields, which the addition leaves alone because the block starts on a page boundary.
  texture.fetch[1] += reinterpret_cast<uint32_t>(file);
  // A value below one page holds no mip offset, only low fields, and must not be turned into an
  // address.
  const bool has_mips = texture.fetch[5] >= xenos::kTexturePageSize;
  if (has_mips) texture.fetch[5] += reinterpret_cast<uint32_t>(file);
  return texture;
}

void LoadPack() {
  const uint8_t* file = ReadPack();
  if (!file) return Report("cannot read scene.bin");
  gpu.pack = reinterpret_cast<const PackIndex*>(file);
  // Textures are matched by position alone, so the pack has to list them in the order of
  // TextureId.
  for (uint32_t i = 0; d3d::Texture & texture : gpu.textures) {
    texture = LocateTexture(file, gpu.pack->textures[i++]);
  }
  for (uint32_t i = 0; Mesh & mesh : gpu.meshes) mesh = LocateMesh(file, gpu.pack->meshes[i++]);
  for (uint32_t i = 0; Mesh & mesh : gpu.scenery) {
    mesh = LocateMesh(file, gpu.pack->patches[i++].scenery);
  }
}

}  // namespace

void StartGpu() {
  using enum xenos::TextureFormat;
  gpu.device = d3d::CreateDevice();
  // An EDRAM tile covers 80 x 16 samples of 32 bits, so this surface takes 16 x 45 = 720 tiles and
  // the depth surface can start at tile 720.
  gpu.color = d3d::ColorSurface(kScreenWidth, kScreenHeight, kColorTile);
  gpu.depth = d3d::DepthSurface(kScreenWidth, kScreenHeight, kDepthTile,
                                xenos::DepthRenderTargetFormat::kD24FS8);
  gpu.front_buffer = d3d::CreateTexture(
      {kScreenWidth, kScreenHeight, Option("ten_bits") ? k_2_10_10_10 : k_8_8_8_8});
  LoadPack();
  LoadMenuPictures();
}

void BindSurfaces(const d3d::Surface* color, const d3d::Surface* depth) {
  SetDepthStencilSurface(gpu.device, depth);
  SetRenderTarget(gpu.device, 0, color);
}

void BindMesh(const Mesh& mesh, uint32_t stride) {
  static d3d::VertexDeclaration declaration;
  declaration.stride = stride;
  SetVertexDeclaration(gpu.device, &declaration);
  SetStreamSource(gpu.device, 0, &mesh.vertices, 0, stride);
  SetIndices(gpu.device, &mesh.indexes);
}

void ClearColor(const Vec4& color, const d3d::Rect* rect) {
  ClearF(gpu.device, d3d::kClearTarget0, rect, &color, 0, 0, 0);
}

void ClearDepth(float depth) {
  ClearF(gpu.device, d3d::kClearDepth | d3d::kClearStencil, nullptr, nullptr, depth, 0, 0);
}

void ResolveInto(const d3d::Texture& texture, uint32_t flags) {
  Resolve(gpu.device, flags, nullptr, &texture, nullptr, 0, 0, nullptr, 0);
}

void DrawScreen(microcode::Name pixel_shader, Vec3 top_left, Vec3 top_right, Vec3 bottom_left) {
  const struct {
    float x, y;
    Vec3 value;
  } corners[] = {{-1, 1, top_left}, {1, 1, top_right}, {-1, -1, bottom_left}};
  SetShaders(gpu.device, microcode::kScreenVs, pixel_shader);
  SetCull(gpu.device, d3d::Cull::kNone);
  // A rectangle needs three corners, and the GPU derives the fourth. With the default values the
  // bottom right gets {1, 1, 0}.
  DrawVerticesUP(gpu.device, xenos::PrimitiveType::kRectangleList, 3, corners, sizeof corners[0]);
}

}  // namespace sample
