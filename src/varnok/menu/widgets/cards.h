// Cards and chips. They keep no state; each card is true in the frame in which it is clicked.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "varnok/kit/buttons.h"
#include "varnok/kit/palette.h"
#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// A small tag, from its top left; `height` is in pixels. Gives its rectangle.
Rect Chip(Frame& frame, ImVec2 position, float height, std::string_view text, ImU32 fill,
          ImU32 text_colour, bool border = false);
float ChipWidth(const Stage& stage, std::string_view text);

// What is empty takes no room.
struct Choice {
  std::string_view tag;
  ImU32 tag_colour = kit::kGreen;
  std::string_view title;
  std::string_view note;
  std::string_view body;
  std::vector<std::string_view> bullets;
};

// One of several, with a radio mark.
bool ChoiceCard(Frame& frame, const Rect& card, bool chosen, const Choice& choice);

struct Info {
  enum class Kind { kCommunity, kSteam };

  Kind kind;
  // X or Y; none for a card that opens nothing, which shows no key and takes no click.
  std::optional<kit::Button> button;
  std::string_view tag;
  std::string_view title;
  std::string_view body;
};

// About a service outside the game, with its icon and the button that opens it.
bool InfoCard(Frame& frame, const Rect& card, const Info& info);
// The community card's key: X while this build has an invitation to open.
std::optional<kit::Button> CommunityButton();

}  // namespace varnok::menu
