/*
 * Reads and writes a little-endian file of plant pictures; Parse and Serialize must keep the same
 * field order. All descriptions come before the first picture, so both walk the kinds twice. Parse
 * checks the header and the length it needs before it sizes any vector.
 */
#include "prismark/scene/plant_file/plant_file.h"

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace prismark {
namespace {

constexpr std::string_view kMagic = "VNVG";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kSmallestSide = 16;
constexpr uint32_t kLargestSide = 2048;
constexpr uint64_t kDescriptionSize = 16;

}  // namespace

std::optional<PlantFile> PlantFile::Parse(std::span<const uint8_t> file) {
  qor::BinaryReader reader(file, std::endian::little);
  if (reader.Text(kMagic.size()) != kMagic || reader.U32() != kVersion) return std::nullopt;
  const uint32_t count = reader.U32();
  PlantFile plants{.side = reader.U32()};
  if (count == 0 || plants.side < kSmallestSide || plants.side > kLargestSide) return std::nullopt;
  // Every kind is described, but only the pictures of those that are taken need be there.
  const uint64_t picture_size = uint64_t{plants.side} * plants.side * 4;
  const uint32_t taken = std::min(count, kMostKinds);
  // The products are 64-bit, so a huge count cannot wrap. For 20 kinds of side 16 this asks for 20
  // * 16 + 16 * 1024 = 16704 bytes.
  if (reader.remaining() < count * kDescriptionSize + taken * picture_size) return std::nullopt;

  plants.kinds.resize(taken);
  for (VegKind& kind : plants.kinds) {
    for (float& channel : kind.color) channel = reader.F32();
    kind.aspect = reader.F32();
  }
  // With 20 kinds described and 16 taken, 64 bytes still lie before the first picture.
  reader.Skip((count - plants.kinds.size()) * kDescriptionSize);
  for (VegKind& kind : plants.kinds) {
    const std::span<const uint8_t> pixels = reader.Bytes(picture_size);
    kind.pixels.assign(pixels.begin(), pixels.end());
  }
  return plants;
}

std::vector<uint8_t> PlantFile::Serialize() const {
  qor::BinaryWriter out(std::endian::little);
  out.Text(kMagic);
  out.U32(kVersion);
  // Each kind's pixels must hold side * side * 4 bytes, because Parse derives their length from
  // the side alone.
  out.U32(kinds.size());
  out.U32(side);
  for (const VegKind& kind : kinds) {
    for (const float channel : kind.color) out.F32(channel);
    out.F32(kind.aspect);
  }
  for (const VegKind& kind : kinds) out.Bytes(kind.pixels);
  return out.Take();
}

}  // namespace prismark
