/*
 * Turns an atlas's description into rectangles, and cuts single sprites out of the atlas's
 * picture. AtlasRects parses the description from an archive and keeps each rectangle in fractions
 * under its texture key. CutSprite takes one such rectangle and only then converts it to pixels,
 * so the same rectangles fit a picture of any size.
 */
#include "varnok/files/art/sprite_atlas.h"

#include <algorithm>
#include <cmath>

#include "qor/base/byte_order.h"
#include "varnok/files/formats/dbx.h"

namespace varnok::art {
namespace {

constexpr uint8_t kLeastVisibleAlpha = 9;

std::optional<float> FloatField(const dbx::Node& instance, std::string_view name) {
  const dbx::Node* field = instance.Field(name);
  if (!field || field->element_size != 4 || field->bytes.size() < 4) return std::nullopt;
  return qor::LoadBE<float>(field->bytes.data());
}

PixelBox BoxOf(const Picture& atlas, const SpriteRect& rect) {
  // std::clamp lets a NaN through, and lround has no defined result for one.
  for (const float edge : {rect.min_u, rect.min_v, rect.max_u, rect.max_v}) {
    if (!std::isfinite(edge)) return {};
  }
  const auto pixel = [](int size, float fraction) -> int {
    // A fraction of 0.25 in a width of 1024 gives column 256; 1.3 is clamped and gives 1024, the
    // right edge.
    return std::lround(size * std::clamp(fraction, 0.0f, 1.0f));
  };
  return {pixel(atlas.width, rect.min_u), pixel(atlas.height, rect.min_v),
          pixel(atlas.width, rect.max_u), pixel(atlas.height, rect.max_v)};
}

}  // namespace

SpriteRects AtlasRects(const Archive& archive, std::string_view description) {
  const auto bytes = archive.FindIgnoringCase(description);
  std::vector<dbx::Node> document;
  if (!bytes || !dbx::Parser(*bytes).Parse(document)) return {};
  SpriteRects rects;
  for (const dbx::Node* instance : dbx::Instances(document, "UI.UITextureAtlasInfo")) {
    const dbx::Node* key = instance->Field("TextureFile");
    const auto min_u = FloatField(*instance, "MinU"), min_v = FloatField(*instance, "MinV");
    const auto max_u = FloatField(*instance, "MaxU"), max_v = FloatField(*instance, "MaxV");
    if (key && min_u && min_v && max_u && max_v) {
      // A key that comes twice keeps its last rectangle.
      rects[std::string(key->value)] = {*min_u, *min_v, *max_u, *max_v};
    }
  }
  return rects;
}

std::optional<Picture> CutSprite(const Picture& atlas, const SpriteRect& rect, bool trim) {
  PixelBox box = BoxOf(atlas, rect);
  if (trim) box = VisibleBox(atlas, box, kLeastVisibleAlpha);
  // Tested after the trimming, which can itself leave nothing of a transparent sprite.
  if (box.empty()) return std::nullopt;
  return Crop(atlas, box);
}

}  // namespace varnok::art
