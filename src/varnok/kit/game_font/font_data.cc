/*
 * Builds a font from the game's glyph document and tiled alpha texture, and turns it into cache
 * bytes and back. Building parses the document into glyphs and kerning, then unrolls the texture
 * into plain rows. EncodeCache and DecodeCache must agree on one little-endian layout: magic,
 * version, size, counted glyphs, counted kerning pairs, pixels. Both ways in check the texture
 * size with TakeSize and refuse a font with too few glyphs.
 */
#include "varnok/kit/game_font/font_data.h"

#include <array>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/graphics/guest/texture_util.h"
#include "varnok/files/formats/dbx.h"
#include "varnok/files/formats/texture.h"

namespace varnok::game_font {
namespace {

constexpr std::string_view kMagic = "VNMF";
// DecodeCache refuses any other number, so a change to the layout or to how fonts are built needs
// a new one; otherwise old files stay in use.
constexpr uint32_t kVersion = 4;
// Bounds the pixel count to 4096 * 4096 = 16777216, so width times height fits in 32 bits.
constexpr uint32_t kLargestSide = 4096;
constexpr size_t kFewestGlyphs = 60;
constexpr uint32_t kMostGlyphs = 4096;
constexpr uint32_t kMostKerningPairs = 65536;

// The main font's document lacks its "W", although the texture has it.
constexpr Glyph kMissingW{
    .x = 0, .y = 37, .width = 38, .rows = 36, .y_offset = 10, .advance = 31, .scale = 31.0f / 34};

// Stores the size even when it is out of range, so on false the caller has to drop the font.
bool TakeSize(uint32_t width, uint32_t height, FontData& font) {
  font.width = width;
  font.height = height;
  return width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide;
}

// Empty for a field that is absent, has elements of another size or holds fewer than four bytes.
// Numbers in the document are big-endian.
std::optional<int32_t> IntegerField(const dbx::Node& instance, std::string_view name) {
  const dbx::Node* field = instance.Field(name);
  if (!field || field->element_size != 4 || field->bytes.size() < 4) return std::nullopt;
  return qor::LoadBE<int32_t>(field->bytes.data());
}

void ReadGlyphs(std::span<const dbx::Node> document, FontData& font) {
  // The document gives the corner of a border around each glyph.
  constexpr uint32_t kBorder = 3;
  for (const dbx::Node* instance : dbx::Instances(document, "UI.UIFontGlyph")) {
    const auto field = [&](const char* name, uint32_t plus = 0) -> int32_t {
      // An absent field counts as 0. The sum is unsigned, but it turns back into int32_t with the
      // same bits, so an offset of -2 stays -2.
      return IntegerField(*instance, name).value_or(0) + plus;
    };
    if (const auto code = IntegerField(*instance, "Glyph")) {
      // A repeated code replaces the earlier glyph. The scale is not in the list and keeps its
      // default of 1.
      font.glyphs[*code] = {field("X", kBorder), field("Y", kBorder), field("Width"),
                            field("Rows"),       field("MinX"),       field("YOffset"),
                            field("Advance")};
    }
  }
  for (const dbx::Node* instance : dbx::Instances(document, "UI.UIFontGlyphKerning")) {
    const auto first = IntegerField(*instance, "First"), second = IntegerField(*instance, "Second");
    const auto amount = IntegerField(*instance, "Kerning");
    if (first && second && amount) font.kerning[{*first, *second}] = *amount;
  }
}

bool ReadTexture(std::span<const uint8_t> entry, FontData& font) {
  const std::optional<TextureResource> texture = TextureResource::Parse(entry);
  // TakeSize comes before the product of the sides, so that product is taken of checked numbers.
  if (!texture || texture->format != TextureResource::kAlpha ||
      !TakeSize(texture->width, texture->height, font) ||
      texture->texels.size() < texture->width * texture->height) {
    return false;
  }
  const std::span<const uint8_t> tiled = texture->texels;
  // Goes row by row and looks up where each texel lies in the tiled data, so the pixels end up in
  // plain row order.
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < font.width; ++x) {
      // Tiled data reaches further than width times height, and the entry may not.
      const size_t offset = qor::graphics::texture_util::GetTiledOffset2D(x, y, font.width, 0);
      font.pixels.push_back(offset < tiled.size() ? tiled[offset] : 0);
    }
  }
  return true;
}

}  // namespace

std::optional<FontData> FontFromEntries(std::string_view name, std::span<const uint8_t> document,
                                        std::span<const uint8_t> texture) {
  std::vector<dbx::Node> nodes;
  if (!dbx::Parser(document).Parse(nodes)) return std::nullopt;
  FontData font;
  ReadGlyphs(nodes, font);
  if (font.glyphs.size() <= kFewestGlyphs || !ReadTexture(texture, font)) return std::nullopt;
  // Leaves a "W" that the document does have as it is.
  if (name == kMainFont) font.glyphs.try_emplace('W', kMissingW);
  return font;
}

std::optional<FontData> DecodeCache(std::span<const uint8_t> file) {
  qor::BinaryReader reader(file, std::endian::little);
  if (reader.Text(kMagic.size()) != kMagic || reader.U32() != kVersion) return std::nullopt;
  FontData font;
  const uint32_t width = reader.U32(), height = reader.U32(), glyph_count = reader.U32();
  // Bounding the counts before their loops keeps a damaged file from causing billions of steps.
  if (!TakeSize(width, height, font) || glyph_count > kMostGlyphs) return std::nullopt;
  for (uint32_t i = 0; i < glyph_count; ++i) {
    const int32_t code = reader.Read<int32_t>();
    const auto record = reader.Bytes(sizeof(Glyph));
    // After a short read the record may not hold a whole glyph, so it is looked at only while the
    // reader is ok.
    if (reader.ok()) font.glyphs[code] = qor::LoadLE<Glyph>(record.data());
  }
  const uint32_t pair_count = reader.U32();
  if (pair_count > kMostKerningPairs) return std::nullopt;
  for (uint32_t i = 0; i < pair_count; ++i) {
    // The braces matter: they fix the order of the two reads from left to right, which parentheses
    // would not.
    const std::pair codes{reader.Read<int32_t>(), reader.Read<int32_t>()};
    font.kerning[codes] = reader.Read<int32_t>();
  }
  const auto pixels = reader.Bytes(width * height);
  // One check covers the reads of the pairs and pixels too. The glyphs are counted in the map,
  // where repeated codes have merged, not by the number in the file.
  if (!reader.ok() || font.glyphs.size() < kFewestGlyphs) return std::nullopt;
  font.pixels.assign(pixels.begin(), pixels.end());
  return font;
}

std::vector<uint8_t> EncodeCache(const FontData& font) {
  qor::BinaryWriter out(std::endian::little);
  out.Text(kMagic);
  out.U32(kVersion);
  out.U32(font.width);
  out.U32(font.height);
  out.U32(font.glyphs.size());
  for (const auto& [code, glyph] : font.glyphs) {
    // A negative code keeps its bits as unsigned and is read back as int32_t.
    out.U32(code);
    // Eight fields of four bytes. A Glyph of another size no longer compiles here, a reminder that
    // the file layout has changed.
    out.Bytes(std::bit_cast<std::array<uint8_t, 32>>(glyph));
  }
  out.U32(font.kerning.size());
  for (const auto& [codes, amount] : font.kerning) {
    for (const int32_t number : {codes.first, codes.second, amount}) out.U32(number);
  }
  out.Bytes(font.pixels);
  return out.Take();
}

}  // namespace varnok::game_font
