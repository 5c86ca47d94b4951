// The what's-new pop-up: the changelog since the version the player saw last, or all of it.
#include "varnok/menu/home/whats_new.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// These are stage units, as are the other plain numbers here; `stage.scale` turns them into
// pixels. The view is 600 - 152 = 448 units high, and the scroll offset counts in the same units.
constexpr float kViewTop = 152;
constexpr float kViewBottom = 600;
constexpr float kViewHeight = kViewBottom - kViewTop;
constexpr float kTextWidth = 694;
constexpr float kBodySize = 11.5f;
constexpr ImU32 kRule = 0xff9fbfc9;

// Places the words of `text` after the pen, wrapping at `wrap`.
void PlaceWords(ImDrawList* draw, ImFont* font, std::string_view text, ImVec2 origin, float wrap,
                float size, ImU32 colour, float gap, float line, ImVec2& pen) {
  // The pen is relative to `origin` and belongs to the caller, so a second call goes on where the
  // first one stopped, even in another font.
  for (std::string_view word : qor::Split(text, ' ')) {
    if (word.empty()) continue;
    const float width = kit::TextWidth(font, size, word);
    // The test for pen.x > 0 lets a word wider than the line stay where it is when it comes first;
    // without it, such a word would leave an empty line above itself.
    if (pen.x > 0 && pen.x + width > wrap) {
      pen.y += line;
      pen.x = 0;
    }
    if (draw) kit::Text(draw, font, size, origin + pen, colour, word);
    // The gap follows each word but is not part of the width tested above, so a word that just
    // fits is not pushed down by its trailing space.
    pen.x += width + gap;
  }
}

// Collects pointers into the changelog instead of copies, so they hold only as long as the
// changelog's own entries do.
std::vector<const ChangelogEntry*> Shown(const WhatsNewView& view) {
  if (!view.all) return view.entries;
  std::vector<const ChangelogEntry*> every;
  for (const ChangelogEntry& entry : Changelog()) every.push_back(&entry);
  return every;
}

// An entry with neither a date nor a title gives an empty line, which LayOut skips together with
// its spacing.
std::string DateLine(const ChangelogEntry& entry) {
  std::string line = qor::ToUpper(entry.date);
  if (!entry.title.empty()) line += " · " + qor::ToUpper(entry.title);
  return line;
}

// Lays the entries out from the pen's y, drawing when `draw` is set. Gives the pen's end.
float LayOut(ImDrawList* draw, const Stage& stage, std::span<const ChangelogEntry* const> entries,
             float pen) {
  // The pen counts in stage units, while the text calls take and give pixels. Measured heights are
  // therefore divided by the scale before they move the pen. Each step must move the pen equally
  // with and without `draw`, or the measured height and the scroll range would not match what is
  // drawn.
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const auto x = [&](float units) { return stage.At(units, 0).x; };
  const auto y = [&](float units) { return stage.At(0, units).y; };
  for (const ChangelogEntry* entry : entries) {
    // A single entry gets no version line of its own, since in that case the pop-up's header can
    // name its version.
    if (entries.size() > 1) {
      if (draw) {
        kit::GameText(draw, kit::GameFont::HeadlineMedium, 17 * s, {x(284), y(pen)}, kit::kInk,
                      qor::ToUpper(entry->version));
      }
      pen += 24;
    }
    if (const std::string date = DateLine(*entry); !date.empty()) {
      const float height = draw ? kit::Wrapped(draw, fonts.caption, 10 * s, {x(284), y(pen)},
                                               kit::kInkFaint, date, kTextWidth * s)
                                : kit::WrappedHeight(fonts.caption, 10 * s, date, kTextWidth * s);
      pen += height / s + 10;
    }
    for (const ChangelogLine& line : ChangelogLines(entry->body)) {
      switch (line.kind) {
        case ChangelogLine::Kind::kHeading:
          // A heading takes 6 + 26 = 32 units in both passes; its rule is drawn 17 units below the
          // text's top, inside that space.
          pen += 6;
          if (draw) {
            kit::Spaced(draw, fonts.bold, kBodySize * s, {x(284), y(pen)}, kit::kStampRed,
                        qor::ToUpper(line.text), 2 * s);
            kit::Fill(draw, stage.Box(284, pen + 17, 978, pen + 18), kRule);
          }
          pen += 26;
          break;
        case ChangelogLine::Kind::kBullet:
          if (draw) kit::Fill(draw, stage.Box(286, pen + 6.5f, 291, pen + 11.5f), kit::kInk);
          // The text starts 16 units further right than a paragraph and is 16 narrower, so both
          // end at 978. A bullet of one line takes 1.45 * 11.5 + 5 = 21.675 units.
          pen += WordsWrapped(draw, line.lead, line.text, {x(300), y(pen)}, 678 * s, kBodySize * s,
                              kit::kInk, kit::kInkBody) /
                     s +
                 5;
          break;
        case ChangelogLine::Kind::kParagraph:
          pen += WordsWrapped(draw, "", line.text, {x(284), y(pen)}, kTextWidth * s, kBodySize * s,
                              kit::kInk, kit::kInkBody) /
                     s +
                 7;
          break;
      }
    }
    pen += 16;
  }
  return pen;
}

// Expects content higher than the view. The thumb has the view's share of the content, but at
// least 30 units. With 896 units of content it is 448 * 448 / 896 = 224 high; at the largest
// scroll, 448, its top is 152 + 224 = 376 and it ends at 600, the track's end.
void ScrollBar(Frame& frame, float content, float scroll) {
  const float thumb = std::max(kViewHeight * kViewHeight / content, 30.0f);
  const float top =
      kViewTop + (kViewHeight - thumb) * scroll / std::max(content - kViewHeight, 1.0f);
  kit::Fill(frame.draw, frame.stage.Box(992, kViewTop, 996, kViewBottom), 0x181b2422);
  kit::Fill(frame.draw, frame.stage.Box(992, top, 996, top + thumb), kit::kInkFaint);
}

void Header(Frame& frame, const WhatsNewView& view,
            std::span<const ChangelogEntry* const> entries) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 10.5f * s, stage.At(284, 82), kit::kInkFaint,
              view.all ? "VARNOK OSTREL · THE CHANGELOG" : "VARNOK OSTREL · UPDATED", 2 * s);
  // Names the first entry's version, or the running program's when there is no entry to show.
  const std::string version = entries.empty() ? VnVersion() : entries.front()->version;
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 30 * s, stage.At(284, 98), kit::kInk,
                view.all ? "EVERY VERSION" : "WHAT'S NEW IN " + qor::ToUpper(version));
  kit::Fill(frame.draw, stage.Box(284, 142, 996, 143), kRule);
}

void TakeInput(Frame& frame, WhatsNewView& view) {
  const Input& input = frame.input;
  // The offset may leave its range here, because the content's height is not known; the pop-up
  // clamps it before the next drawing. A shoulder button moves 0.85 * 448 = 380.8 units, so some
  // lines of the previous view stay visible.
  view.scroll += 70.0f * (input.down - input.up) + 0.85f * kViewHeight * (input.rb - input.lb) -
                 60 * frame.io.MouseWheel;
  if (input.x) {
    view.all = !view.all;
    // The two lists differ in height, so an offset from one means nothing in the other.
    view.scroll = 0;
  }
  if (input.a || input.b) {
    frame.menu.popups.whats_new = false;
    QOR_LOG_INFO("VN launcher: What's new closed");
  }
}

}  // namespace

float WordsWrapped(ImDrawList* draw, std::string_view lead, std::string_view rest, ImVec2 origin,
                   float wrap_width, float size, ImU32 lead_colour, ImU32 rest_colour) {
  const kit::Fonts& fonts = *kit::GetFonts();
  // Both fonts use the plain font's space, which keeps the gap between lead and rest like the gaps
  // inside the rest.
  const float gap = kit::TextWidth(fonts.plain, size, " ");
  const float line = 1.45f * size;
  ImVec2 pen(0, 0);
  PlaceWords(draw, fonts.bold, lead, origin, wrap_width, size, lead_colour, gap, line, pen);
  PlaceWords(draw, fonts.plain, rest, origin, wrap_width, size, rest_colour, gap, line, pen);
  // The pen stands at the top of the last line, so one line is added. Text without words therefore
  // still measures one line.
  return pen.y + line;
}

void WhatsNewPopup(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  WhatsNewView& view = menu.State<WhatsNewView>();
  // Covers the whole display, not just the stage, before the paper is drawn on it.
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, 0xbe080c0a);
  kit::Paper(frame.draw, stage.Box(250, 56, 1030, 664), s, /*uneven_edge=*/false);
  kit::Tape(frame.draw, stage.At(640, 56), 110 * s, 26 * s, -2);
  const std::vector<const ChangelogEntry*> entries = Shown(view);
  Header(frame, view, entries);

  // Measures first with a null draw list: the clamp, the scroll bar and the hint all need the full
  // height before anything is drawn.
  const float content = LayOut(nullptr, stage, entries, kViewTop) - kViewTop;
  // Catches offsets that input pushed out of range, and content that became shorter. Content that
  // fits in the view gives the range 0 to 0.
  view.scroll = std::clamp(view.scroll, 0.0f, std::max(content - kViewHeight, 0.0f));
  const Rect clip = stage.Box(284, kViewTop, 996, kViewBottom);
  frame.draw->PushClipRect(clip.min, clip.max, true);
  // Starting higher by the offset moves the text up; the clip rectangle cuts off what then lies
  // outside the view.
  LayOut(frame.draw, stage, entries, kViewTop - view.scroll);
  frame.draw->PopClipRect();
  if (content > kViewHeight) ScrollBar(frame, content, view.scroll);
  kit::Fill(frame.draw, stage.Box(284, 608, 996, 609), kRule);

  Prompts(frame, stage.At(284, 618),
          {{kit::Button::A, "CLOSE", {}, /*lit=*/true},
           {kit::Button::X, view.all ? "THIS UPDATE" : "EVERY VERSION"}},
          14);
  if (content > kViewHeight) {
    constexpr std::string_view kHint = "UP AND DOWN SCROLL";
    ImFont* caption = kit::GetFonts()->caption;
    const float width = kit::SpacedWidth(caption, 9.5f * s, kHint, 1.5f * s);
    kit::Spaced(frame.draw, caption, 9.5f * s, {stage.At(996, 0).x - width, stage.At(0, 630).y},
                kit::kInkFaint, kHint, 1.5f * s);
  }
  // Input comes last, so a changed list or offset shows in the next frame, and after Prompts,
  // since a click on a cue presses its button.
  TakeInput(frame, view);
}

}  // namespace varnok::menu
