/*
 * Decodes a terrain archive's run-length-packed material map and turns the cells of its grass
 * material into a distance field placed in metres. ReadLevelGrass drives this: MaterialMap::Parse
 * unpacks the blocks, PlaceMap takes origin and cell size from the heightfield, SurveyGrass finds
 * the grass's box, and MeasureGrass crops to it. PlaceMap has to come before MeasureGrass, which
 * shifts the origin that it set. ReadWaterHeight stands apart and takes one float from the water
 * mesh.
 */
#include "varnok/files/level/terrain_map.h"

#include <algorithm>
#include <cmath>

#include "qor/base/binary_reader.h"
#include "qor/base/text.h"
#include "varnok/files/formats/picture.h"
#include "varnok/files/level/distance_transform.h"

namespace varnok {
namespace {

using Bytes = std::span<const uint8_t>;

// Keeps side times side, 67,108,864 at most, within 32 bits.
constexpr uint32_t kLargestSide = 8192;
constexpr uint32_t kBlockColumns = 512;
constexpr uint32_t kBlockRows = 256;
// Cells without grass around the grass's box.
constexpr int kMargin = 4;
constexpr double kStepsPerMetre = 16;

// A byte that comes twice is followed by the length of its run, less one.
bool DecompressRow(Bytes packed, std::span<uint8_t> row) {
  while (!packed.empty() && !row.empty()) {
    const bool doubled = packed.size() >= 2 && packed[1] == packed[0];
    size_t run = 1;
    // 07 07 03 stands for four bytes of 07, 07 07 00 still for two, and so does 07 07 at the very
    // end of the input.
    if (doubled) run = packed.size() >= 3 ? std::max(packed[2] + 1, 2) : 2;
    // Cut at the row's end, so that a long run cannot spill into the next row.
    run = std::min(run, row.size());
    std::fill_n(row.begin(), run, packed[0]);
    row = row.subspan(run);
    packed = packed.subspan(std::min<size_t>(doubled ? 3 : 1, packed.size()));
  }
  return row.empty();
}

// The packed bytes of all rows come first, under one 32-bit length, and the 256 row lengths follow
// them. So `rows` walks the data while `reader` walks the lengths and ends up at the next block.
bool ReadBlock(qor::BinaryReader& reader, uint8_t* first_row, size_t row_pitch) {
  qor::BinaryReader rows(reader.Bytes(reader.U32()), std::endian::big);
  for (uint32_t row = 0; row < kBlockRows; ++row) {
    const std::span<uint8_t> cell_pairs(first_row + row * row_pitch, kBlockColumns / 2);
    if (!DecompressRow(rows.Bytes(reader.U16()), cell_pairs)) return false;
  }
  return true;
}

template <typename Test>
std::optional<qor::BinaryReader> FindResource(const Archive& archive, Test test) {
  for (const Archive::Entry& entry : archive.entries()) {
    const std::optional<Bytes> bytes = archive.BytesOf(entry);
    if (bytes && test(entry.name, *bytes)) return qor::BinaryReader(*bytes, std::endian::big);
  }
  return std::nullopt;
}

bool IsMaterialMap(std::string_view name, Bytes) {
  return name.ends_with(".res") && qor::Contains(name, "MaterialMap");
}

// PlaceMap reads a float at offset 20, hence the 24 bytes.
bool IsHeightfield(std::string_view name, Bytes bytes) {
  return name.ends_with(".Heightfield-000.res") && bytes.size() >= 24;
}

bool IsWaterMesh(std::string_view name, Bytes bytes) {
  return name.ends_with(".Water.Mesh.res") && bytes.size() >= 20 &&
         qor::LoadBE<uint32_t>(&bytes[4]) != 0;
}

// Lays the map's cells over the heightfield, which must be square.
bool PlaceMap(qor::BinaryReader heightfield, int side, LevelGrass& grass) {
  grass.origin_x = heightfield.At<float>(0);
  grass.origin_z = heightfield.At<float>(8);
  // From -512 to 512 over 2048 cells makes 0.5 metres a cell.
  grass.cell_size = (heightfield.At<float>(12) - grass.origin_x) / side;
  const float cell_depth = (heightfield.At<float>(20) - grass.origin_z) / side;
  // What is not finite fails the second test.
  return grass.cell_size > 0 && std::abs(cell_depth - grass.cell_size) <= 0.001f;
}

// The last of several matches wins. Without one the result is -1, which no cell holds, so the
// survey finds nothing.
int FindGrassMaterial(const std::vector<std::string>& names) {
  int material = std::ssize(names) - 1;
  while (material >= 0 && !qor::EqualsIgnoreCase(names[material], "grass")) --material;
  return material;
}

// Counts the grass and returns the box around it.
PixelBox SurveyGrass(const MaterialMap& map, LevelGrass& grass) {
  // Starts inside out, so that the first grass cell sets every side. Right and bottom are
  // exclusive.
  PixelBox box{map.side(), map.side(), 0, 0};
  for (int row = 0; row < map.side(); ++row) {
    for (int column = 0; column < map.side(); ++column) {
      if (map.At(column, row) != grass.material) continue;
      box = {std::min(box.left, column), std::min(box.top, row), std::max(box.right, column + 1),
             row + 1};
      ++grass.grass_cells;
    }
  }
  return box;
}

void MeasureGrass(const MaterialMap& map, const PixelBox& box, LevelGrass& grass) {
  grass.width = box.width() + 2 * kMargin;
  grass.height = box.height() + 2 * kMargin;
  // With cells of 0.5 metres and a box that starts at column 100, the origin moves by 96 cells or
  // 48 metres. A box at column 0 moves it outside the map.
  grass.origin_x += (box.left - kMargin) * grass.cell_size;
  grass.origin_z += (box.top - kMargin) * grass.cell_size;
  grass.cells.resize(grass.width * grass.height);
  for (int row = 0; row < box.height(); ++row) {
    uint8_t* cells = &grass.cells[(row + kMargin) * grass.width + kMargin];
    for (int column = 0; column < box.width(); ++column) {
      cells[column] = map.At(box.left + column, box.top + row) == grass.material;
    }
  }
  DistanceTransform(grass.cells, grass.width, [&](double squared_distance) -> uint8_t {
    // Half a cell comes off because the patch ends between two cell centres: at distance 1 and 0.5
    // metres a cell that leaves 0.25 metres, or 4 steps. The lower bound of 1 keeps thin grass
    // apart from 0, which means none.
    const double steps = (std::sqrt(squared_distance) - 0.5) * grass.cell_size * kStepsPerMetre;
    return std::lround(std::clamp(steps, 1.0, 255.0));
  });
}

}  // namespace

std::optional<MaterialMap> MaterialMap::Parse(Bytes resource) {
  qor::BinaryReader reader(resource, std::endian::big);
  const uint32_t side = reader.U32(), block_count = reader.U16();
  const uint32_t blocks_across = side / kBlockColumns;
  // A side of 2048 needs 4 times 8, or 32 blocks. Zero needs its own test, since it passes the one
  // for multiples.
  if (side == 0 || side > kLargestSide || side % kBlockColumns != 0 ||
      block_count != blocks_across * (side / kBlockRows)) {
    return std::nullopt;
  }

  MaterialMap map;
  map.side_ = side;
  map.cell_pairs_.resize(side * side / 2);
  for (uint32_t block = 0; block < block_count; ++block) {
    const uint32_t row = block / blocks_across * kBlockRows;
    const uint32_t column = block % blocks_across * kBlockColumns;
    // At side 2048, block 5 starts at row 256 and column 512, which is byte 262,400. The pitch of
    // half a side steps over the blocks beside it.
    if (!ReadBlock(reader, &map.cell_pairs_[(row * side + column) / 2], side / 2)) {
      return std::nullopt;
    }
  }

  const std::vector<std::string_view> names = qor::Split(reader.Text(reader.U32()), '\0');
  if (!reader.ok()) return std::nullopt;
  // What follows the last zero byte is no name.
  map.names_.assign(names.begin(), names.end() - 1);
  return map;
}

std::optional<LevelGrass> ReadLevelGrass(const Archive& terrain) {
  auto materials = FindResource(terrain, IsMaterialMap);
  const auto heightfield = FindResource(terrain, IsHeightfield);
  if (!materials || !heightfield) return std::nullopt;
  const std::optional<MaterialMap> map = MaterialMap::Parse(materials->Bytes(materials->size()));
  LevelGrass grass;
  if (!map || !PlaceMap(*heightfield, map->side(), grass)) return std::nullopt;

  grass.material_names = map->names();
  grass.material = FindGrassMaterial(map->names());
  if (const PixelBox box = SurveyGrass(*map, grass); !box.empty()) {
    MeasureGrass(*map, box, grass);
  } else {
    // The one cell is 0, for no grass, and keeps the map's own origin: 2048 cells of 0.5 metres
    // become one of 1024.
    grass.cells.resize(1);
    grass.width = grass.height = 1;
    grass.cell_size *= map->side();
  }
  return grass;
}

std::optional<float> ReadWaterHeight(const Archive& terrain) {
  auto mesh = FindResource(terrain, IsWaterMesh);
  if (!mesh) return std::nullopt;
  const float height = mesh->At<float>(12);
  return std::isfinite(height) ? std::optional(height) : std::nullopt;
}

}  // namespace varnok
