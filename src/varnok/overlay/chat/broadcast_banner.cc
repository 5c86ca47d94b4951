#include "varnok/overlay/chat/broadcast_banner.h"

#include <algorithm>
#include <array>

#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/overlay/style.h"

namespace varnok {
namespace {

struct Look {
  const char* title;
  uint32_t accent;
};

// By kind.
constexpr std::array kLooks{Look{"SERVER MESSAGE", 0xC9B77A}, Look{"GAME UPDATE", 0x8FB34F},
                            Look{"SERVER RESTART", 0xCE3E30}};
constexpr uint32_t kCream = 0xF1EAD3;

float Saturate(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

void DrawBroadcastBanner(const comms::Broadcast& broadcast) {
  const Look& look = kLooks[static_cast<int>(broadcast.kind)];
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float s = display.y / 1080, padding = 30 * s, rounding = 4 * s, strip = 8 * s;
  const float title_size = 20 * s, text_size = 42 * s, wrap = 0.66f * display.x - 2 * padding;
  const ImVec2 text =
      OverlayFont(0)->CalcTextSizeA(text_size, FLT_MAX, wrap, broadcast.text.c_str());
  const float width =
      std::max({kit::TextWidth(OverlayFont(1), title_size, look.title), 520 * s, text.x}) +
      2 * padding;

  const double elapsed = comms::Now() - broadcast.start;
  const float slide = Saturate(elapsed * 4),
              shown = std::min(slide, Saturate((broadcast.seconds - elapsed) * 2));
  const ImVec2 title_at(padding, 0.7f * padding),
      text_at = title_at + ImVec2(0, title_size + 10 * s);
  const kit::Rect box = kit::Rect::Sized({(display.x - width) / 2, (172 - (1 - slide) * 30) * s},
                                         {width, text_at.y + text.y + 0.8f * padding});

  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const ImU32 accent = Rgb(look.accent, 255 * shown);
  kit::Fill(draw, box.Moved(ImVec2(4, 5) * s), Rgb(0, 110 * shown), rounding);
  kit::Fill(draw, box, Rgb(0x10120E, 238 * shown), rounding);
  draw->AddRect(box.min, box.max, Rgb(kCream, 70 * shown), rounding, ImDrawFlags_None, 1.5f * s);
  draw->AddRectFilled(box.min, {box.min.x + strip, box.max.y}, accent, rounding,
                      ImDrawFlags_RoundCornersLeft);
  kit::Text(draw, OverlayFont(1), title_size, box.min + title_at, accent, look.title);
  kit::Wrapped(draw, OverlayFont(0), text_size, box.min + text_at, Rgb(kCream, 255 * shown),
               broadcast.text, wrap);
  const ImVec2 countdown((width - strip) * Saturate(1 - elapsed / broadcast.seconds), 4 * s);
  kit::Fill(draw, kit::Rect::Sized({box.min.x + strip, box.max.y - countdown.y}, countdown),
            accent);
}

}  // namespace varnok
