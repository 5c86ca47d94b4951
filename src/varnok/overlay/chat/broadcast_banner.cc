/*
 * Draws a broadcast as a banner that slides in, counts down and fades out. Layout derives every
 * measure from the display size and the text, and both functions build one, so the reserved area
 * fits what is drawn. The animation follows from the broadcast's start and the clock alone;
 * nothing is kept between frames.
 */
#include "varnok/overlay/chat/broadcast_banner.h"

#include <algorithm>
#include <array>

#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/overlay/style.h"

namespace varnok {
namespace {

// kLooks is indexed by the number of the broadcast's kind, so a new kind needs an entry at its own
// position.
struct Look {
  const char* title;
  uint32_t accent;
};

// By kind.
constexpr std::array kLooks{Look{"SERVER MESSAGE", 0xC9B77A}, Look{"GAME UPDATE", 0x8FB34F},
                            Look{"SERVER RESTART", 0xCE3E30}};
constexpr uint32_t kCream = 0xF1EAD3;

float Saturate(double value) { return std::clamp(value, 0.0, 1.0); }

// Where the banner lies once it has slid in, and its measures.
struct Layout {
  // Sizes are meant for a display 1080 high and scale with it. At 1920 by 1080 the padding is 30,
  // the text wraps at 1207, the box is at least 580 wide, and the text starts 51 below its top.
  explicit Layout(const comms::Broadcast& broadcast)
      : look(kLooks[static_cast<int>(broadcast.kind)]),
        display(ImGui::GetIO().DisplaySize),
        s(display.y / 1080),
        padding(30 * s),
        title_size(20 * s),
        text_size(42 * s),
        wrap(0.66f * display.x - 2 * padding),
        text(kit::WrappedSize(OverlayFont(0), text_size, broadcast.text, wrap)),
        width(std::max({kit::TextWidth(OverlayFont(1), title_size, look.title), 520 * s, text.x}) +
              2 * padding),
        title_at(padding, 0.7f * padding),
        text_at(title_at + ImVec2(0, title_size + 10 * s)),
        box(kit::Rect::Sized({(display.x - width) / 2, kTop * s},
                             {width, text_at.y + text.y + 0.8f * padding})) {}

  // It slides down this far into its place.
  static constexpr float kTop = 172, kSlide = 30;

  // Members are initialized in this order, and each measure uses earlier ones, so the order must
  // stay.
  const Look& look;
  const ImVec2 display;
  const float s, padding, title_size, text_size, wrap;
  const ImVec2 text;
  const float width;
  const ImVec2 title_at, text_at;
  const kit::Rect box;
};

}  // namespace

void DrawBroadcastBanner(const comms::Broadcast& broadcast) {
  const Layout layout(broadcast);
  const float s = layout.s, rounding = 4 * s, strip = 8 * s;
  const double elapsed = comms::Now() - broadcast.start;
  // Sliding in takes a quarter of a second, fading out the last half. With 8 s to show, `shown` is
  // 0.5 at 0.125 s and again at 7.75 s; past the end it stays 0.
  const float slide = Saturate(elapsed * 4),
              shown = std::min(slide, Saturate((broadcast.seconds - elapsed) * 2));
  const kit::Rect box = layout.box.Moved({0, -(1 - slide) * Layout::kSlide * s});

  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const ImU32 accent = Rgb(layout.look.accent, 255 * shown);
  // The shadow comes first, so that the box covers all but its lower right edge.
  kit::Fill(draw, box.Moved(ImVec2(4, 5) * s), Rgb(0, 110 * shown), rounding);
  kit::Fill(draw, box, Rgb(0x10120E, 238 * shown), rounding);
  draw->AddRect(box.min, box.max, Rgb(kCream, 70 * shown), rounding, ImDrawFlags_None, 1.5f * s);
  draw->AddRectFilled(box.min, {box.min.x + strip, box.max.y}, accent, rounding,
                      ImDrawFlags_RoundCornersLeft);
  kit::Text(draw, OverlayFont(1), layout.title_size, box.min + layout.title_at, accent,
            layout.look.title);
  kit::Wrapped(draw, OverlayFont(0), layout.text_size, box.min + layout.text_at,
               Rgb(kCream, 255 * shown), broadcast.text, layout.wrap);
  // The bar starts beside the strip and shrinks towards it: at half time it has half its width.
  const ImVec2 countdown((layout.width - strip) * Saturate(1 - elapsed / broadcast.seconds), 4 * s);
  kit::Fill(draw, kit::Rect::Sized({box.min.x + strip, box.max.y - countdown.y}, countdown),
            accent);
}

// Does not depend on the time: it spans the whole slide and the shadow, so the area stays put
// while the banner moves.
kit::Rect BroadcastBannerArea(const comms::Broadcast& broadcast) {
  const Layout layout(broadcast);
  const float s = layout.s;
  // Its border lies half outside its box.
  return kit::Rect{layout.box.min - ImVec2(0, Layout::kSlide * s),
                   layout.box.max + ImVec2(4, 5) * s}
      .Inset(-2 * s);
}

}  // namespace varnok
