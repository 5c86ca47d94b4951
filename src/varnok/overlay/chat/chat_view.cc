/*
 * Paints the chat anew in each frame, with no state kept between frames. DrawChat() reads who is
 * speaking and whether the player types, and a ChatPainter then draws the lines, the input line
 * and the voice row in that order. They share the position at_, which each part moves down for the
 * next. The painter needs to know from the start which parts will follow, because the lines are
 * drawn first and must leave room for the others.
 */
#include "varnok/overlay/chat/chat_view.h"

#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/online/comms/engine/flags.h"
#include "varnok/overlay/chat/broadcast_banner.h"
#include "varnok/overlay/perf_overlay.h"
#include "varnok/overlay/style.h"

namespace varnok {
namespace {

using comms::ChatLine;

struct ChannelLook {
  const char* tag;
  uint32_t colour;
};

constexpr uint32_t kPlainColour = 0xEBEBE4, kSquadColour = 0x82E178, kWhite = 0xFFFFFF;
constexpr uint32_t kNoticeColour = 0xF0D278, kOwnColour = 0xFFE18C;
// Indexed by comms::Channel, so the order must be that of the enum.
constexpr std::array kChannelLooks{ChannelLook{"[ALL] ", kPlainColour},
                                   ChannelLook{"[TEAM] ", 0x78B4FF},
                                   ChannelLook{"[SQUAD] ", kSquadColour}};
constexpr double kLineSeconds = 12, kFadeSeconds = 2;
// In units of the height's 1080th.
constexpr float kInputHeight = 52, kVoiceRowHeight = 26, kBannerGap = 6;

const ChannelLook& LookOf(comms::Channel channel) {
  return kChannelLooks[static_cast<int>(channel)];
}

// Draws one frame, from the top down.
class ChatPainter {
 public:
  ChatPainter(bool typing, bool voice_row)
      : typing_(typing), voice_row_(voice_row), end_(EndOfBox()) {}

  void Lines() {
    std::vector<ChatLine> lines = comms::RecentChat(typing_ ? 10 : 6);
    // Expired lines go before the fitting, so that they take no room. While the player types
    // AlphaOf() is 1 and old lines come back.
    std::erase_if(lines, [this](const ChatLine& line) { return AlphaOf(line) <= 0; });
    if (lines.empty() && !typing_) return;
    // After this the lines can be too high only when the newest alone is, and that is the case the
    // cut below handles.
    KeepNewestThatFit(lines);
    float lines_end = at_.y;
    for (const ChatLine& line : lines) lines_end += HeightOf(line);
    if (lines_end > LinesEnd()) {
      // Of a line that is cut, whole rows show.
      const float line_top = lines_end - HeightOf(lines.back());
      const float row = kit::WrappedHeight(regular_, size_, "W", 0);
      // With 100 pixels of room and rows of 24, four rows show and the line ends after 96.
      lines_end = line_top + std::floor((LinesEnd() - line_top) / row) * row;
    }
    // The background reaches behind the input line too, which is drawn later on top of it.
    const float bottom = lines_end + (typing_ ? kInputHeight * s_ : 0);
    // The last line is the newest.
    const float alpha = typing_ ? 1 : AlphaOf(lines.back());
    kit::Fill(draw_, {at_ - ImVec2(8, 5) * s_, {at_.x + width_ + 12 * s_, bottom + s_}},
              Rgb(0, 80 * alpha), 5 * s_);
    // A cut line is still drawn in full, and the clip hides its rows below lines_end.
    draw_->PushClipRect({0, 0}, {display_.x, lines_end}, /*intersect_with_current=*/true);
    for (const ChatLine& line : lines) Line(line);
    draw_->PopClipRect();
    // Line() has moved on by the full height even of a cut line, so the position is set back to
    // where the lines visibly end.
    at_.y = lines_end;
  }

  void InputLine(const ChatInput& input) {
    const ChannelLook& look = LookOf(input.channel());
    const float tag_width = kit::TextWidth(bold_, size_, look.tag);
    const char caret = std::fmod(ImGui::GetTime(), 1.0) < 0.55 ? '_' : ' ';
    kit::Fill(draw_, {at_ - ImVec2(4, 2) * s_, at_ + ImVec2(width_ + 8 * s_, 26 * s_)},
              Rgb(0x0A0C0A, 210), 4 * s_);
    kit::Text(draw_, bold_, size_, at_, Rgb(look.colour), look.tag);
    kit::Text(draw_, regular_, size_, at_ + ImVec2(tag_width, 0), Rgb(kWhite),
              EndThatFits(input.text() + caret, width_ - 4 * s_ - tag_width));
    kit::Text(draw_, regular_, 15 * s_, at_ + ImVec2(0, 30 * s_), Rgb(0xD7D7CD, 230),
              "Enter send   Tab channel   Esc close");
    // The same height that Lines() and LinesEnd() count as kInputHeight; they must change
    // together.
    at_.y += 52 * s_;
  }

  void VoiceRow(bool transmitting, const std::vector<std::string>& speaking) {
    at_.y += 4 * s_;
    if (transmitting) {
      const kit::Rect mark = kit::Rect::Sized(at_, ImVec2(44, 22) * s_);
      kit::Fill(draw_, mark, Rgb(0x3CAA46, 230), 3 * s_);
      const ImVec2 text(kit::TextWidth(bold_, 16 * s_, "MIC"), 16 * s_);
      kit::Text(draw_, bold_, text.y, mark.centre() - text / 2, Rgb(kWhite), "MIC");
      at_.x += 54 * s_;
    }
    // Measured after the microphone mark has moved the start, so the mark takes no width from the
    // names.
    const float right = at_.x + width_;
    for (const std::string& name : speaking) {
      if (at_.x > 0.45f * display_.x) break;
      const std::string shown =
          kit::CutToWidth(bold_, size_, name, std::min(width_ / 3, right - at_.x - 14 * s_));
      draw_->AddCircleFilled(at_ + ImVec2(5, 11) * s_, 5 * s_, Rgb(kSquadColour));
      Shadowed(bold_, 14 * s_, kPlainColour, 1, shown);
      at_.x += kit::TextWidth(bold_, size_, shown) + 26 * s_;
    }
  }

 private:
  // The chat's box ends at the window's bottom, or above a broadcast banner that lies in its way.
  float EndOfBox() const {
    const std::optional<comms::Broadcast> broadcast = comms::CurrentBroadcast();
    if (!broadcast) return display_.y;
    const kit::Rect banner = BroadcastBannerArea(*broadcast);
    // The margins of 12 and 8 are those of the background in Lines(). In a window of 1920 by 1080
    // that ends at 18 + 729.6 + 12 = 759.6, so a banner from 760 on is beside it and one from 700
    // on limits the height.
    const bool beside = banner.min.x > at_.x + width_ + 12 * s_ || banner.max.x < at_.x - 8 * s_;
    return beside ? display_.y : banner.min.y - kBannerGap * s_;
  }

  // What the lines leave for the input line and the voice row, and for the panel's edge.
  float LinesEnd() const {
    return end_ - (typing_ ? kInputHeight * s_ : 0) - (voice_row_ ? kVoiceRowHeight * s_ : 0) - s_;
  }

  // The oldest lines go while the rest do not fit; the newest stays, cut if it must be.
  void KeepNewestThatFit(std::vector<ChatLine>& lines) const {
    // Counts from the newest line back. With room for 100 and heights of 60, 50 and 40 from old to
    // new, 40 and then 90 fit but 150 does not, so the last two stay.
    const float room = LinesEnd() - at_.y;
    float height = 0;
    auto first = lines.end();
    while (first != lines.begin() && height + HeightOf(*(first - 1)) <= room)
      height += HeightOf(*--first);
    if (first == lines.end() && !lines.empty()) --first;
    lines.erase(lines.begin(), first);
  }

  // A line is opaque for its first 10 seconds and fades in the next 2: at 11 seconds it has min(2,
  // 1) / 2 = 0.5. Later values are negative, which Lines() filters out.
  float AlphaOf(const ChatLine& line) const {
    return typing_
               ? 1
               : std::min(kFadeSeconds, kLineSeconds - (comms::Now() - line.time)) / kFadeSeconds;
  }

  // "name: ", with the name cut so that the tag and it take at most half of the panel.
  std::string SenderOf(const ChatLine& line) const {
    const float room = width_ / 2 - kit::TextWidth(bold_, size_, LookOf(line.channel).tag) -
                       kit::TextWidth(bold_, size_, ": ");
    return kit::CutToWidth(bold_, size_, line.from, room) + ": ";
  }

  // Where the text begins, behind the tag and the name.
  float IndentOf(const ChatLine& line) const {
    // A notice has no tag or name, so it begins at the left edge and wraps at the full width.
    if (line.notice) return 0;
    return kit::TextWidth(bold_, size_, LookOf(line.channel).tag) +
           kit::TextWidth(bold_, size_, SenderOf(line));
  }

  float WrapOf(const ChatLine& line) const { return width_ - IndentOf(line); }

  // Lines(), KeepNewestThatFit() and Line() all go by this height, so what is measured is also
  // what is drawn. A single row takes at least 26 units.
  float HeightOf(const ChatLine& line) const {
    return std::max(kit::WrappedHeight(regular_, size_, line.text, WrapOf(line)) + 4 * s_, 26 * s_);
  }

  void Line(const ChatLine& line) {
    const float alpha = AlphaOf(line);
    if (!line.notice) {
      const ChannelLook& look = LookOf(line.channel);
      Shadowed(bold_, 0, look.colour, alpha, look.tag);
      Shadowed(bold_, kit::TextWidth(bold_, size_, look.tag), line.own ? kOwnColour : look.colour,
               alpha, SenderOf(line));
    }
    Shadowed(regular_, IndentOf(line), line.notice ? kNoticeColour : kWhite, alpha, line.text,
             WrapOf(line));
    at_.y += HeightOf(line);
  }

  void Shadowed(ImFont* font, float indent, uint32_t colour, float alpha, std::string_view text,
                float wrap = 0) const {
    // The shadow is drawn first, to lie beneath the text.
    const ImVec2 position = at_ + ImVec2(indent, 0);
    kit::Wrapped(draw_, font, size_, position + ImVec2(1.5f, 1.5f) * s_, Rgb(0, 180 * alpha), text,
                 wrap);
    kit::Wrapped(draw_, font, size_, position, Rgb(colour, 255 * alpha), text, wrap);
  }

  // Takes whole characters off the front until the rest fits behind "...", so the caret at the end
  // stays in view: "hello" becomes "...ello", then "...llo". A text that fits is left as it is,
  // and the loop also ends when no character remains.
  std::string EndThatFits(const std::string& text, float width) const {
    std::string shown = text;
    for (std::string_view rest = text;
         kit::TextWidth(regular_, size_, shown) > width && qor::ConsumeUtf8(rest);) {
      shown = "..." + std::string(rest);
    }
    return shown;
  }

  // These are initialised in the order they stand in, and the later ones read the earlier: s_
  // needs display_, and EndOfBox() needs s_, width_ and at_. That is why end_ comes last.
  ImDrawList* const draw_ = ImGui::GetForegroundDrawList();
  ImFont* const bold_ = OverlayFont(0);
  ImFont* const regular_ = OverlayFont(1);
  const ImVec2 display_ = ImGui::GetIO().DisplaySize;
  const float s_ = display_.y / 1080;
  const float size_ = 20 * s_;
  const float width_ = 0.38f * display_.x;
  const bool typing_;
  const bool voice_row_;
  ImVec2 at_{18 * s_, std::max(16 * s_, PerfOverlayBottom() + 10 * s_)};
  // Nothing of the chat lies below.
  const float end_;
};

}  // namespace

void DrawChat(const ChatInput& input) {
  const bool typing = comms::Typing();
  const bool transmitting = comms::Transmitting();
  // Read once, so that the room set aside for the voice row agrees with what is drawn in it.
  const std::vector<std::string> speaking = comms::Speaking();
  ChatPainter painter(typing, transmitting || !speaking.empty());
  // With text chat off the voice row still shows, and so does an input line that was already open.
  if (FLAGS_vn_text_chat.Get()) painter.Lines();
  if (typing) painter.InputLine(input);
  painter.VoiceRow(transmitting, speaking);
}

}  // namespace varnok
