/*
 * Builds the descriptions of surfaces, textures and shaders that the GPU works from. A surface is
 * just packed register words for a place in EDRAM, while textures and shaders have physical memory
 * behind them. A texture keeps the address that the CPU uses, so that its texels can be reached
 * through it, and GetPhysicalFetch translates a copy for the GPU. CreateShaders fills the table
 * that GetShader points into, so it has to run before a shader is used.
 */
#include "sample/title/d3d/resources.h"

namespace sample::d3d {
namespace {

constexpr uint32_t kPageMask = xenos::kTexturePageSize - 1;

Shader shaders[microcode::kProgramCount];

constexpr uint32_t TileCount(uint32_t texels) {
  return (texels + xenos::kTextureTileWidthHeight - 1) / xenos::kTextureTileWidthHeight;
}

Surface MakeSurface(uint32_t width, uint32_t height, uint32_t base_tile, uint32_t format,
                    xenos::MsaaSamples samples) {
  // With four samples a pixel is two samples wide, so a tile covers half as many pixels across.
  const uint32_t tile_width =
      xenos::kEdramTileWidthSamples / (samples == xenos::MsaaSamples::k4X ? 2 : 1);
  Surface surface{};
  // The pitch is rounded up to whole tiles: a width of 1000 becomes 1040 with tiles of 80 pixels,
  // and stays 1000 with tiles of 40.
  surface.surface_info = (width + tile_width - 1) / tile_width * tile_width | Word(samples) << 16;
  surface.target_info = base_tile | format << 16;
  // Both sizes are stored less one, where Surface::width and height look for them; a size of 0
  // would wrap.
  surface.size = (width - 1) << 18 | (height - 1) << 3;
  return surface;
}

// A page's address shares its word with other fields.
uint32_t WithPhysicalPage(uint32_t word) {
  const uint32_t page = word & ~kPageMask;
  return page == 0 ? word : PhysicalAddress(reinterpret_cast<void*>(page)) | (word & kPageMask);
}

}  // namespace

void* AllocatePhysical(uint32_t size, Pages pages) {
  const bool is_large = pages == Pages::kLarge;
  return MmAllocatePhysicalMemoryEx(is_large ? 0x10000 : 0x1000, size,
                                    kernel::Protection::kReadWrite, 0,
                                    is_large ? (128 << 20) - 1 : xenos::kPhysicalAddressMask, 0);
}

uint32_t PhysicalAddress(const void* address) {
  // The view of small pages begins with the second page.
  const auto value = reinterpret_cast<uint32_t>(address);
  // The mask removes the bits that choose a view of memory. 0xA0004000 becomes 0x4000, but
  // 0xE0004000 becomes 0x5000.
  return (value & xenos::kPhysicalAddressMask) + (value >= 0xE0000000 ? 0x1000 : 0);
}

Surface ColorSurface(uint32_t width, uint32_t height, uint32_t base_tile,
                     xenos::ColorRenderTargetFormat format, xenos::MsaaSamples samples) {
  return MakeSurface(width, height, base_tile, Word(format), samples);
}

Surface DepthSurface(uint32_t width, uint32_t height, uint32_t base_tile,
                     xenos::DepthRenderTargetFormat format, xenos::MsaaSamples samples) {
  return MakeSurface(width, height, base_tile, Word(format), samples);
}

uint32_t Texture::size_bytes() const {
  // The pitch is in whole tiles already, and the height is rounded up to them: 1280 by 720 takes
  // 23 rows of tiles, or 3768320 bytes.
  return pitch() * TileCount(height()) * xenos::kTextureTileWidthHeight * sizeof(uint32_t);
}

Texture CreateTexture(const TextureSpec& spec) {
  const uint32_t faces = spec.dimension == xenos::DataDimension::kCube ? xenos::kCubeFaceCount : 1;
  const uint32_t clamp = Word(xenos::ClampMode::kClampToEdge);
  Texture texture{};
  texture.fetch[0] = Word(xenos::FetchConstantType::kTexture) | clamp << 10 | clamp << 13 |
                     TileCount(spec.width) << 22 | /*tiled*/ 1u << 31;
  texture.fetch[1] = Word(spec.format) | Word(spec.endian) << 6;
  // Sizes are stored less one, in 13 bits each, so neither may exceed 8192.
  texture.fetch[2] = (spec.width - 1) | (spec.height - 1) << 13 | (faces - 1) << 26;
  texture.fetch[3] = xenos::kTextureSwizzleXYZW << 1 | Word(spec.filter) << 19 |
                     Word(spec.filter) << 21 | Word(xenos::TextureFilter::kBaseMap) << 23;
  texture.fetch[5] = Word(spec.dimension) << 9;
  // size_bytes reads the pitch and the height back from words 0 and 2, so those must be filled by
  // now. A cube gets its six faces in one block.
  void* texels = spec.texels ? spec.texels : AllocatePhysical(faces * texture.size_bytes());
  // The low bits of this word hold the format and the byte order, so an address that is not on a
  // page would corrupt them.
  texture.fetch[1] |= reinterpret_cast<uint32_t>(texels);
  return texture;
}

void GetPhysicalFetch(const Texture& texture, uint32_t* fetch) {
  memcpy(fetch, texture.fetch, sizeof texture.fetch);
  fetch[1] = WithPhysicalPage(fetch[1]);
  fetch[5] = WithPhysicalPage(fetch[5]);
}

void CreateShaders() {
  for (uint32_t i = 0; i < microcode::kProgramCount; ++i) {
    const microcode::Program& program = microcode::kPrograms[i];
    const uint32_t size = 4 * program.word_count;
    shaders[i] = {&program,
                  static_cast<uint32_t*>(memcpy(AllocatePhysical(size), program.words, size))};
  }
}

// The pointer stays the same for the whole run; `name` is not checked against the table's size.
const Shader* GetShader(microcode::Name name) { return &shaders[name]; }

}  // namespace sample::d3d
