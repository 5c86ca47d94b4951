// Follows the player through the game's own screens, to reopen the menu when they are left.
#include <span>

#include "varnok/menu/core/game_items.h"
#include "varnok/menu/core/input.h"
#include "varnok/menu/core/state.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {
namespace {

using namespace std::chrono_literals;

// The values of `GameItem::pass_kind` that have rules of their own.
enum PassKind {
  // A goes one screen deeper.
  kNested = 1,
  // Backing out of it returns to the match.
  kScoreboard = 2,
  // Nested, and backing out of it raises a question that A answers.
  kFriends = 3,
  // Its A returns to the match.
  kSuicide = 4,
  // Too tangled to count: the game's pause list is looked for instead.
  kHelpAndOptions = 7,
};

void ReopenAfter(Reopen& reopen, std::chrono::milliseconds delay) {
  reopen.at = qor::Clock::now() + delay;
}

void FollowBack(Reopen& reopen, int kind) {
  if (reopen.depth > 0) {
    --reopen.depth;
  } else if (kind == kFriends) {
    reopen.backed_out = true;
  } else if (kind == kScoreboard) {
    reopen.item = -1;
  } else {
    ReopenAfter(reopen, 350ms);
  }
}

void FollowAccept(Reopen& reopen, int kind) {
  if (kind == kFriends && reopen.backed_out) {
    ReopenAfter(reopen, 600ms);
  } else if (kind == kNested || kind == kFriends) {
    ++reopen.depth;
  } else if (kind == kSuicide) {
    reopen.item = -1;
  }
}

}  // namespace

void Passing(Reopen& reopen, uint16_t pressed) {
  using Items = std::span<const GameItem>;
  const Items items = reopen.to_main_menu ? Items(kMainItems) : Items(kPauseItems);
  if (reopen.item < 0 || reopen.item >= std::ssize(items)) return;

  const int kind = items[reopen.item].pass_kind;
  if ((pressed & kPadStart) && !reopen.to_main_menu) {
    reopen.item = -1;
  } else if (kind == kHelpAndOptions) {
    if (!(pressed & (kPadB | kPadY))) return;
    ReopenAfter(reopen, 450ms);
    reopen.wait_list = true;
    reopen.tries = 0;
  } else {
    // Both may arrive in one read; the game takes B first.
    if (pressed & kPadB) FollowBack(reopen, kind);
    if (pressed & kPadA) FollowAccept(reopen, kind);
  }
}

}  // namespace varnok::menu
