/*
 * Draws the picture behind the menu and the smaller picture of a named map. MenuBackdrop uses the
 * kit's backdrop art and turns to a slideshow of the maps when that cannot be drawn. MapPicture
 * likewise turns to a striped panel with the map's name when its image cannot be drawn. The
 * slideshow and MapPicture share one MapPictures in the menu's state, which holds the paths and
 * how far the slideshow has come.
 */
#include "varnok/menu/widgets/map_pictures.h"

#include <array>

#include "qor/base/text.h"
#include "varnok/app/info/folders.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

// In the order of the slideshow.
enum Map { kWake, kGuadalcanal, kIwo, kCoral };
// Indexed by Map, so both must keep the same order. The names are also those of the image files.
constexpr std::array kMaps{"wake", "guadalcanal", "iwo", "coral"};

constexpr double kSlideSeconds = 16;
constexpr float kFadeSeconds = 0.8f;
constexpr ImU32 kNight = 0xff0b0e0c;
constexpr ImU32 kShade = 0xff050706;
constexpr ImU32 kFrame = 0xff1b201e;

struct MapPictures {
  MapPictures() {
    for (size_t i = 0; i < kMaps.size(); ++i) {
      // concat adds the ending without a separator, which "/" would put in: "wake" becomes
      // maps/wake.png.
      files[i] = (ExtractedDir() / "maps" / kMaps[i]).concat(".png");
    }
  }

  std::array<std::filesystem::path, kMaps.size()> files;
  // Below zero until the slideshow is first drawn, which then starts the clock.
  double backdrop_since = -1;
  size_t backdrop_map = kWake;
};

// Looks for a part of the name in any case, so "Iwo Jima" finds kIwo. A name that fits nothing
// gets Wake.
Map MapNamed(std::string_view display_name) {
  const std::string name = qor::ToLower(display_name);
  if (qor::Contains(name, "iwo")) return kIwo;
  if (qor::Contains(name, "guadal")) return kGuadalcanal;
  return qor::Contains(name, "coral") ? kCoral : kWake;
}

void Slideshow(Frame& frame, const Rect& window) {
  using kit::WithAlpha;
  MapPictures& maps = frame.menu.State<MapPictures>();
  if (maps.backdrop_since < 0) maps.backdrop_since = frame.now;
  if (frame.now - maps.backdrop_since > kSlideSeconds) {
    maps.backdrop_map = (maps.backdrop_map + 1) % kMaps.size();
    // Starts from now, not from when the slide was due: after a long time on other pages the show
    // moves on by one map and shows it for its full time.
    maps.backdrop_since = frame.now;
  }
  const auto age = static_cast<float>(frame.now - maps.backdrop_since);
  const float zoom = 1.08f + 0.004f * age;
  // The picture is larger than the window, and this shares the excess between its two sides: from
  // 0.2 of it on the left at first to about 0.52 after 16 seconds, while the zoom goes from 1.08
  // to 1.144. The share must stay between 0 and 1, or an edge of the picture would come into view.
  const ImVec2 corner = window.max * ImVec2(0.2f + 0.02f * age, 0.5f) * (1 - zoom);

  kit::Fill(frame.draw, window, kNight);
  kit::DrawImageFile(frame.draw, maps.files[maps.backdrop_map],
                     Rect::Sized(corner, window.max * zoom));
  frame.draw->AddRectFilledMultiColor(window.min, window.max, WithAlpha(kShade, 0xc8),
                                      WithAlpha(kShade, 0x46), WithAlpha(kShade, 0x6e),
                                      WithAlpha(kShade, 0xe6));
  if (age < kFadeSeconds) {
    // Opaque at age 0 and half clear at 0.4 seconds, so the change of picture happens behind full
    // cover.
    kit::Fill(frame.draw, window,
              WithAlpha(kShade, static_cast<int>((1 - age / kFadeSeconds) * 255)));
  }
  kit::Fill(frame.draw, window, WithAlpha(kNight, 0x96));
}

void Stripes(ImDrawList* draw, const Rect& box, float s) {
  kit::Fill(draw, box, 0xffa0a79d);
  draw->PushClipRect(box.min, box.max, /*intersect_with_current_clip_rect=*/true);
  // Each line leans to the right by the box's height, so the first begins that far outside;
  // otherwise the upper left corner would stay bare. The clip cuts off what stands out at the
  // sides.
  for (float x = box.min.x - box.height(); x < box.max.x; x += 20 * s) {
    draw->AddLine({x, box.max.y}, {x + box.height(), box.min.y}, 0xffb4bcb3, 10 * s);
  }
  draw->PopClipRect();
}

void MapLabel(ImDrawList* draw, ImVec2 centre, float s, std::string_view label) {
  constexpr ImU32 kLettering = 0xffdce6e9;
  constexpr auto kHeadline = kit::GameFont::HeadlineLarge;
  const kit::Fonts& fonts = *kit::GetFonts();
  const bool game_font = fonts.bold == fonts.heading && kit::GameFontReady(kHeadline);
  const float size = 26 * s, game_size = 0.72f * size;
  const float width = game_font ? kit::GameTextWidth(kHeadline, game_size, label)
                                : kit::TextWidth(fonts.bold, size, label);
  const ImVec2 half(width / 2 + 12 * s, 22 * s);
  kit::Fill(draw, {centre - half, centre + half}, kit::WithAlpha(kFrame, 0xc8));
  if (game_font) {
    kit::GameText(draw, kHeadline, game_size, centre - ImVec2(width, game_size) / 2, kLettering,
                  label);
  } else {
    // The letters of a font with a drop sit lower in their line, so the text goes up by as much: a
    // drop of 0.15 starts it 0.65 of its size above the centre.
    const float middle = (0.5f + kit::DropOf(fonts.bold)) * size;
    kit::Text(draw, fonts.bold, size, centre - ImVec2(width / 2, middle), kLettering, label);
  }
}

}  // namespace

void MenuBackdrop(Frame& frame) {
  const Rect window{{0, 0}, frame.io.DisplaySize};
  if (kit::Art(frame.draw, "backdrop", window, kit::Fit::kCover)) {
    constexpr ImU32 kLeft = 0xe80e1612, kRight = 0x5a0e1612;
    // The corners go clockwise from the upper left, so this shades the left side more than the
    // right.
    frame.draw->AddRectFilledMultiColor(window.min, window.max, kLeft, kRight, kRight, kLeft);
  } else {
    Slideshow(frame, window);
  }
  kit::Grid(frame.draw, window.max, frame.stage.origin, 53.3f * frame.stage.scale,
            kit::WithAlpha(kit::kCream, 0x0a), 1);
}

void MapPicture(Frame& frame, const Rect& box, std::string_view map_name) {
  const float s = frame.stage.scale;
  // Replaced before both uses, so the picture and the label name the same map.
  if (map_name.empty()) map_name = "Wake Island";
  if (kit::DrawImageFile(frame.draw, frame.menu.State<MapPictures>().files[MapNamed(map_name)],
                         box)) {
    return kit::Outline(frame.draw, box, kFrame, 2 * s);
  }
  Stripes(frame.draw, box, s);
  MapLabel(frame.draw, box.centre(), s, qor::ToUpper(map_name));
}

}  // namespace varnok::menu
