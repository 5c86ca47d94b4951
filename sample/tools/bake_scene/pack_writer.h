#pragma once

#include "qor/base/binary_writer.h"
#include "qor/graphics/guest/fetch_constants.h"
#include "sample/tools/bake_scene/mesh.h"
#include "sample/tools/texture/texture_writer.h"

namespace sample {

struct TextureStyle {
  xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8;
  xenos::DataDimension dimension = xenos::DataDimension::k2DOrStacked;
  xenos::ClampMode clamp = xenos::ClampMode::kClampToEdge;
  xenos::TextureSign sign = xenos::TextureSign::kUnsigned;
  uint32_t swizzle = xenos::kTextureSwizzleXYZW;
  xenos::TextureFilter min_filter = xenos::TextureFilter::kLinear;
  xenos::TextureFilter mip_filter = xenos::TextureFilter::kLinear;
  float lod_bias = 0;
};

// Gathers scene.bin.
class PackWriter {
 public:
  PackWriter();

  PackIndex& index() { return index_; }

  // `layers` are the faces of a cube, the slices of a volume, or the one picture.
  void AddTexture(TextureId id, const TextureStyle& style, std::span<const Image> layers,
                  std::span<const Image> mips = {});
  PackedMesh AddMesh(const Mesh& mesh);
  PackedMesh AddPatchGrid();

  std::vector<uint8_t> Finish() &&;

 private:
  // Gives the offset of what comes next.
  uint32_t Align(uint32_t alignment);

  PackIndex index_{};
  qor::BinaryWriter data_{std::endian::big};
};

}  // namespace sample
