/*
 * Lays out the pack in memory: room for the index first, then textures and meshes in the order
 * they are added. Each addition pads the data to its alignment, writes its content and records
 * where that went. Finish writes the index over the reserved room, so callers must have filled in
 * their parts of it by then.
 */
#include "sample/tools/bake_scene/pack_writer.h"

#include <algorithm>
#include <utility>

namespace sample {
namespace {

using qor::graphics::ToWord;
using qor::graphics::ToWords;

// Rounds towards zero; the value must fit.
uint32_t ToHalf(float value) {
  const auto bits = std::bit_cast<uint32_t>(Abs(value));
  // Moves the exponent's bias from 127 to 15: 1.5 is 0x3FC00000, shifted 0x1FE00, less 0x1C000
  // gives 0x3E00. Values below the smallest normal half become zero.
  return (value < 0 ? 0x8000 : 0) | (Abs(value) < 0x1p-14f ? 0 : (bits >> 13) - (112 << 10));
}

Sphere BoundsOf(const Mesh& mesh) {
  Sphere bounds;
  for (const Mesh::Vertex& vertex : mesh.vertices) {
    // The centre is the mean of the vertices, so the sphere holds them all but need not be the
    // smallest.
    bounds.centre = bounds.centre + vertex.position * (1.0f / mesh.vertices.size());
  }
  for (const Mesh::Vertex& vertex : mesh.vertices) {
    bounds.radius = Max(bounds.radius, Length(vertex.position - bounds.centre));
  }
  return bounds;
}

xenos::yu_gpu_texture_fetch_t Describe(const TextureStyle& style, std::span<const Image> layers) {
  const uint32_t width = layers[0].width, height = layers[0].height, depth = layers.size();
  const bool is_volume = style.dimension == xenos::DataDimension::k3D;
  xenos::yu_gpu_texture_fetch_t fetch;
  fetch.type = xenos::FetchConstantType::kTexture;
  fetch.sign_x = fetch.sign_y = fetch.sign_z = fetch.sign_w = style.sign;
  fetch.clamp_x = fetch.clamp_y = fetch.clamp_z = style.clamp;
  // Counted in whole tiles, so the base width must be a multiple of the tile's.
  fetch.pitch = width / xenos::kTextureTileWidthHeight;
  // AddTexture picks its writer by this flag, which keeps the data and its description in step.
  fetch.tiled = !is_volume;
  fetch.format = style.format;
  fetch.endianness = EndianOf(style.format);
  // Sizes are stored less one: 64 by 32 with six layers becomes 63, 31 and 5.
  fetch.size = is_volume ? ToWord(xenos::TextureSize3D{width - 1, height - 1, depth - 1})
                         : ToWord(xenos::TextureSize2D{width - 1, height - 1, depth - 1});
  fetch.swizzle = style.swizzle;
  fetch.mag_filter = xenos::TextureFilter::kLinear;
  fetch.min_filter = style.min_filter;
  fetch.mip_filter = style.mip_filter;
  fetch.lod_bias = style.lod_bias / fetch.kLodBiasUnit;
  fetch.dimension = style.dimension;
  return fetch;
}

}  // namespace

PackWriter::PackWriter() {
  index_.magic = kPackMagic;
  // Holds the index's place, so that offsets count from the start of the file.
  data_.Zeros(sizeof index_);
}

uint32_t PackWriter::Align(uint32_t alignment) {
  data_.Align(alignment);
  return data_.size();
}

void PackWriter::AddTexture(TextureId id, const TextureStyle& style, std::span<const Image> layers,
                            std::span<const Image> mips) {
  xenos::yu_gpu_texture_fetch_t fetch = Describe(style, layers);
  // Addresses are in pages, not bytes, hence the alignment before the division.
  fetch.base_address = Align(xenos::kTexturePageSize) / xenos::kTexturePageSize;
  for (const Image& layer : layers) {
    data_.Bytes((fetch.tiled ? WriteTiledLevel : WriteLinearLevel)(layer, style.format));
  }
  if (!mips.empty()) {
    fetch.mip_address = Align(xenos::kTexturePageSize) / xenos::kTexturePageSize;
    // The base is level 0, so four mips make 4 the last level. They are written tiled, so a
    // volume, which is linear, must come without them.
    fetch.mip_max_level = mips.size();
    fetch.packed_mips = true;
    data_.Bytes(WriteTiledMips(mips, style.format));
  }
  std::ranges::copy(ToWords(fetch), index_.textures[static_cast<size_t>(id)]);
}

PackedMesh PackWriter::AddMesh(const Mesh& mesh) {
  PackedMesh packed{};
  packed.vertex_offset = Align(4);
  for (const Mesh::Vertex& vertex : mesh.vertices) {
    const MeshVertex stored{vertex.position, PackNormal(vertex.normal),
                            PackColor(Extend(vertex.color, vertex.sunlight)),
                            ToHalf(vertex.u) | ToHalf(vertex.v) << 16};
    for (const uint32_t word : ToWords(stored)) data_.U32(word);
  }
  packed.index_offset = data_.size();
  packed.vertex_bytes = packed.index_offset - packed.vertex_offset;
  packed.index_count = mesh.indexes.size();
  // Short indexes stop early enough that 0xFFFF never occurs as one.
  packed.index_bytes = mesh.vertices.size() < 0xFFFF ? 2 : 4;
  for (const uint32_t index : mesh.indexes) {
    packed.index_bytes == 2 ? data_.U16(index) : data_.U32(index);
  }
  packed.bounds = BoundsOf(mesh);
  return packed;
}

PackedMesh PackWriter::AddPatchGrid() {
  constexpr uint32_t kStep = 4, kAcross = kPatchTexels / kStep + 1;
  PackedMesh packed{};
  packed.vertex_offset = Align(4);
  for (uint32_t i = 0; i < kAcross * kAcross; ++i) {
    // Column in the low half and row in the high half, both in texels. With 17 across, vertex 20
    // is column 12, row 4.
    data_.U32(i % kAcross * kStep | i / kAcross * kStep << 16);
  }
  packed.index_offset = data_.size();
  packed.vertex_bytes = packed.index_offset - packed.vertex_offset;
  for (uint32_t i = 0; i < kAcross * (kAcross - 1); ++i) {
    data_.U32(i);
    data_.U32(i + kAcross);
    // Ends the strip of each row with an index of all ones; index_count includes these markers.
    if (i % kAcross == kAcross - 1) data_.U32(~0u);
  }
  packed.index_bytes = 4;
  packed.index_count = (data_.size() - packed.index_offset) / packed.index_bytes;
  return packed;
}

std::vector<uint8_t> PackWriter::Finish() && {
  // Must come before the index is turned into words, since the size is part of it.
  index_.file_size = Align(xenos::kTexturePageSize);
  std::vector<uint8_t> bytes = std::move(data_).Take();
  uint8_t* out = bytes.data();
  for (const uint32_t word : ToWords(index_)) qor::StoreBE(std::exchange(out, out + 4), word);
  return bytes;
}

}  // namespace sample
