// The objects that the graphics library draws from and into. The host's renderer reads them, so the
// places of their fields are fixed.
#pragma once

#include "qor/graphics/guest/packets.h"
#include "sample/shaders/microcode.h"
#include "sample/title/base/kernel.h"

namespace sample {

namespace xenos = qor::graphics::xenos;
namespace regno = qor::graphics::regno;
namespace pm4 = qor::graphics::pm4;

}  // namespace sample

namespace sample::d3d {

// An enumerator as the value of a register's field.
constexpr uint32_t Word(auto value) { return static_cast<uint32_t>(value); }

// Memory that the GPU can read, for the rest of the run; not zeroed. Small pages come from the top
// of physical memory, and large ones from its first 128 MiB.
enum class Pages { kSmall, kLarge };
void* AllocatePhysical(uint32_t size, Pages pages = Pages::kSmall);
uint32_t PhysicalAddress(const void* address);

// Vertices or indexes.
struct Buffer {
  uint32_t header[6] = {};
  const void* data = nullptr;
  uint32_t size = 0;
  xenos::IndexFormat index_format = xenos::IndexFormat::kInt16;
};

// A render target or a depth buffer: a stretch of EDRAM.
struct Surface {
  uint32_t header[6];
  uint32_t surface_info;  // RB_SURFACE_INFO
  uint32_t target_info;   // RB_COLOR_INFO or RB_DEPTH_INFO
  uint32_t unused;
  uint32_t size;

  uint32_t width() const { return (size >> 18) + 1; }
  uint32_t height() const { return ((size >> 3) & 0x7FFF) + 1; }
};

Surface ColorSurface(uint32_t width, uint32_t height, uint32_t base_tile,
                     xenos::ColorRenderTargetFormat format = {}, xenos::MsaaSamples samples = {});
Surface DepthSurface(uint32_t width, uint32_t height, uint32_t base_tile,
                     xenos::DepthRenderTargetFormat format = {}, xenos::MsaaSamples samples = {});

struct Texture {
  uint32_t header[7];
  // Its addresses are the guest's; the GPU gets physical ones.
  uint32_t fetch[xenos::kTextureFetchConstantWords];

  xenos::TextureFormat format() const { return static_cast<xenos::TextureFormat>(fetch[1] & 63); }
  uint32_t width() const { return (fetch[2] & 0x1FFF) + 1; }
  uint32_t height() const { return ((fetch[2] >> 13) & 0x1FFF) + 1; }
  uint32_t pitch() const { return ((fetch[0] >> 22) & 0x1FF) * xenos::kTextureTileWidthHeight; }
  uint32_t* texels() const { return reinterpret_cast<uint32_t*>(fetch[1] & ~0xFFFu); }
  // Of one face.
  uint32_t size_bytes() const;
};

// A tiled texture without mips, clamped at its edges, such as a resolve fills.
struct TextureSpec {
  uint32_t width;
  uint32_t height;
  xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8;
  xenos::TextureFilter filter = xenos::TextureFilter::kLinear;
  xenos::DataDimension dimension = xenos::DataDimension::k2DOrStacked;
  void* texels = nullptr;  // On a page of physical memory; null allocates 32-bit texels.
  xenos::Endian endian = xenos::Endian::kSwapBytesIn32;
};

Texture CreateTexture(const TextureSpec& spec);
// Fills the six words of `fetch`.
void GetPhysicalFetch(const Texture& texture, uint32_t* fetch);

struct Shader {
  const microcode::Program* program;
  const uint32_t* physical_words;
};

// Copies every shader to where the GPU can read it.
void CreateShaders();
const Shader* GetShader(microcode::Name name);

}  // namespace sample::d3d
