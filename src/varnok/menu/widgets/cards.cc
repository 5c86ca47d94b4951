/*
 * Draws small tags and two kinds of card straight into the frame's draw list, the background first
 * and the lettering over it. ChoiceCard works down from the top with a pen that moves on by the
 * height of what was drawn, while InfoCard puts its parts at fixed offsets. The caller keeps which
 * choice is taken and passes it in again with each frame.
 */
#include "varnok/menu/widgets/cards.h"

#include "varnok/kit/kit.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/widgets/icon_masks.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {
namespace {

// These three serve both the measuring and the drawing of a chip; a number changed in one place
// alone would put the text off centre.
constexpr float kChipTextSize = 9.25f;
constexpr float kChipSpacing = 1.2f;
constexpr float kChipPadding = 9;

void ChoiceFace(Frame& frame, const Rect& card, bool chosen) {
  const float s = frame.stage.scale;
  const ImU32 edge = chosen ? kit::kGreen : kit::kPaperEdge;
  // Being chosen goes before being hovered: a chosen card looks the same under the pointer.
  kit::Fill(frame.draw, card,
            chosen           ? kit::kPaperLight
            : card.Hovered() ? kit::kPaper
                             : kit::kPaperDark);
  // The thin edge stays one pixel wide at any scale; the chosen one grows with the stage.
  kit::Outline(frame.draw, card, edge, chosen ? 2.5f * s : 1);
  const ImVec2 radio(card.max.x - 24 * s, card.min.y + 24 * s);
  frame.draw->AddCircle(radio, 8 * s, edge, 20, 2 * s);
  if (chosen) frame.draw->AddCircleFilled(radio, 4.5f * s, kit::kGreen, 16);
}

void ServiceIcon(Frame& frame, ImVec2 position, Info::Kind kind) {
  const float s = frame.stage.scale;
  const bool community = kind == Info::Kind::kCommunity;
  const Rect tile = Rect::Sized(position, frame.stage.By(44, 44));
  kit::Fill(frame.draw, tile, community ? 0xfff26558 : 0xff38281b, 8 * s);
  // The tile is 44 units wide, so an inset of 7 leaves the mask 30.
  kit::DrawMask(frame.draw, community ? "discord" : "steam",
                community ? SpeechBubbleIcon() : PlayIcon(), kIconSize, tile.Inset(7 * s),
                kit::kWhite);
}

}  // namespace

// Lets a caller find a chip's place before drawing it. At scale 1 a text 40 pixels wide gives 40 +
// 2 * 9 = 58.
float ChipWidth(const Stage& stage, std::string_view text) {
  const float s = stage.scale;
  return kit::SpacedWidth(kit::GetFonts()->bold, kChipTextSize * s, text, kChipSpacing * s) +
         2 * kChipPadding * s;
}

Rect Chip(Frame& frame, ImVec2 position, float height, std::string_view text, ImU32 fill,
          ImU32 text_colour, bool border) {
  const float s = frame.stage.scale, size = kChipTextSize * s;
  const Rect chip = Rect::Sized(position, {ChipWidth(frame.stage, text), height});
  kit::Fill(frame.draw, chip, fill);
  if (border) kit::Outline(frame.draw, chip, kit::kPaperEdge);
  kit::Spaced(frame.draw, kit::GetFonts()->bold, size,
              position + ImVec2(kChipPadding * s, (height - 1.45f * size) / 2), text_colour, text,
              kChipSpacing * s);
  return chip;
}

bool ChoiceCard(Frame& frame, const Rect& card, bool chosen, const Choice& choice) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  // The text keeps 20 units from either side: a card 308 wide leaves it 268 at scale 1.
  const float s = stage.scale, width = card.width() - 40 * s;
  ChoiceFace(frame, card, chosen);

  ImVec2 pen = card.min + stage.By(20, 18);
  if (!choice.tag.empty()) {
    Chip(frame, pen, 18 * s, choice.tag, choice.tag_colour, kit::kChalk);
    // The chip's 18 and a gap of 10. Without a tag the pen stays, and the title moves up into its
    // place.
    pen.y += 28 * s;
  }
  kit::GameText(draw, kit::GameFont::HeadlineLarge, 20 * s, pen, kit::kInk, choice.title);
  pen.y += 32 * s;
  if (!choice.note.empty()) {
    kit::Text(draw, fonts.bold, 13 * s, pen, kit::kInk, choice.note);
    pen.y += 22 * s;
  }
  // The height depends on how the text wraps, so what follows has to be placed by the value that
  // comes back. Nothing here stops at the card's lower edge: the caller's card must be tall
  // enough, with room for what it draws there itself, as the voice page does with its key row.
  pen.y += kit::Wrapped(draw, fonts.plain, 13.25f * s, pen, kit::kInk, choice.body, width) + 8 * s;
  for (std::string_view bullet : choice.bullets) {
    kit::Fill(draw, {pen + stage.By(0, 5), pen + stage.By(5, 10)}, kit::kInk);
    // The text starts 12 units in, past its square, and is narrower by as much, so that bullets
    // wrap at the same right edge as the body.
    pen.y += kit::Wrapped(draw, fonts.plain, 12.75f * s, pen + stage.By(12, 0), kit::kInkBody,
                          bullet, width - 12 * s) +
             4 * s;
  }
  return card.Clicked();
}

bool InfoCard(Frame& frame, const Rect& card, const Info& info) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  kit::PaperArt(draw, card);
  if (info.button && card.Hovered()) kit::Outline(draw, card, kit::kGreen, 2 * s);
  ServiceIcon(frame, card.min + stage.By(16, 15), info.kind);
  if (info.button) {
    kit::Glyph(draw, PromptStyle(frame.menu), *info.button, KeyCaption(*info.button),
               {card.max.x - 36 * s, card.min.y + 24 * s}, 20 * s);
  }
  kit::Spaced(draw, fonts.caption, 10 * s, card.min + stage.By(18, 70), kit::kInkFaint, info.tag,
              2 * s);
  kit::Text(draw, fonts.bold, 15 * s, card.min + stage.By(18, 84), kit::kInk, info.title);
  kit::Wrapped(draw, fonts.plain, 12.75f * s, card.min + stage.By(18, 108), kit::kInkSoft,
               info.body, card.width() - 36 * s);
  return info.button && card.Clicked();
}

std::optional<kit::Button> CommunityButton() {
  if (!HasCommunityLink()) return std::nullopt;
  return kit::Button::X;
}

}  // namespace varnok::menu
