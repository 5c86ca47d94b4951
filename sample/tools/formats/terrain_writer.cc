/*
 * Writes a terrain's material map, bounds and water as three big-endian resources. The map is cut
 * into blocks of 512 by 256 cells, and their rows are packed one by one, so a block carries the
 * packed lengths of its rows after their bytes.
 */
#include "sample/tools/formats/terrain_writer.h"

#include "qor/base/binary_writer.h"

namespace sample {
namespace {

constexpr uint32_t kBlockColumns = 512;
constexpr uint32_t kBlockRows = 256;

Bytes PackRow(const Terrain& terrain, uint32_t left, uint32_t row) {
  Bytes pairs, packed;
  for (uint32_t column = left; column < left + kBlockColumns; column += 2) {
    // Two cells share a byte, the left one in the low half, so material indices must stay below
    // 16.
    pairs.push_back(terrain.material_at(column, row) + 16 * terrain.material_at(column + 1, row));
  }
  // A lone byte is written once; a run is written as the byte twice and the number of repeats
  // after the first, so 7, 7, 7 becomes 7, 7, 2. A row has 256 pairs, so the repeats reach at most
  // 255 and just fit their byte.
  for (size_t at = 0; at < pairs.size(); ++at) {
    uint8_t repeats = 0;
    for (; at + 1 < pairs.size() && pairs[at + 1] == pairs[at]; ++at) ++repeats;
    packed.push_back(pairs[at]);
    if (repeats > 0) packed.insert(packed.end(), {pairs[at], repeats});
  }
  return packed;
}

void WriteBlock(const Terrain& terrain, uint32_t left, uint32_t top, qor::BinaryWriter& out) {
  qor::BinaryWriter rows(std::endian::big), lengths(std::endian::big);
  for (uint32_t row = top; row < top + kBlockRows; ++row) {
    const Bytes packed = PackRow(terrain, left, row);
    rows.Bytes(packed);
    lengths.U16(packed.size());
  }
  // Counts the packed rows without the lengths behind them.
  out.U32(rows.size());
  out.Bytes(rows.bytes());
  out.Bytes(lengths.bytes());
}

Bytes WriteMaterialMap(const Terrain& terrain) {
  qor::BinaryWriter out(std::endian::big), names(std::endian::big);
  out.U32(terrain.side);
  out.U16(terrain.side * terrain.side / (kBlockColumns * kBlockRows));
  for (uint32_t top = 0; top < terrain.side; top += kBlockRows) {
    for (uint32_t left = 0; left < terrain.side; left += kBlockColumns) {
      WriteBlock(terrain, left, top, out);
    }
  }
  for (const std::string& name : terrain.materials) names.CString(name);
  out.U32(names.size());
  out.Bytes(names.bytes());
  return out.Take();
}

}  // namespace

std::vector<NamedFile> WriteTerrain(const Terrain& terrain) {
  const float half = terrain.extent / 2;
  qor::BinaryWriter bounds(std::endian::big), water(std::endian::big);
  // The lowest corner, then the highest, both at height 0.
  for (const float coordinate : {-half, 0.0f, -half, half, 0.0f, half}) bounds.F32(coordinate);
  water.Zeros(20);
  water.Patch<uint32_t>(4, 1);
  water.Patch(12, terrain.water_height);
  return {{"Terrain/Island.MaterialMap.res", WriteMaterialMap(terrain)},
          {"Terrain/Island.Heightfield-000.res", bounds.Take()},
          {"Terrain/Island.Water.Mesh.res", water.Take()}};
}

}  // namespace sample
