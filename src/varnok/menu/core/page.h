#pragma once

#include <array>
#include <cstddef>

namespace varnok::menu {

class GameMenu;
struct Frame;

enum class Page {
  kIntro = 0,
  kStats = 1,
  kAchievements = 2,
  kLeaderboards = 3,
  kFriends = 4,
  kScoreboard = 5,
  kPrivateMatch = 6,
  kHelp = 7,
  kControls = 8,
  kCredits = 9,
  kGameFiles = 10,
  kSoldierName = 11,
  kShaders = 12,
  // The home page once the game runs.
  kMainMenu = 13,
  kBrowser = 14,
  kSettings = 15,
  kJoining = 16,
  kPause = 17,
  kLeaving = 18,
  kSetupSettings = 19,
  kSetupPrompts = 20,
  kSetupVoice = 21,
  kSetupReady = 22,
  // The home page before the game runs.
  kLauncherHome = 23,
  kProjects = 24,
  kReport = 25,
  kStarting = 26,
  kUpdate = 27,
};

inline constexpr size_t kPageCount = 28;

// The pages that exist before the game runs.
constexpr bool IsLauncherPage(Page page) {
  return page == Page::kIntro || (page >= Page::kGameFiles && page <= Page::kShaders) ||
         (page >= Page::kSetupSettings && page <= Page::kUpdate);
}

// What the frame knows of a page.
struct PageInfo {
  void (*draw)(Frame& frame);
  // The frame puts the play-test stamp in its top right corner.
  bool stamped = false;
  // Whether a text field has the keyboard now, so that letters are no buttons. Null for never.
  bool (*takes_text)(GameMenu& menu) = nullptr;
  // The stage y at which the cards raised over the page that `CardBox` places (the questions and
  // the password card) put their taped top edge, for a page that has lettering under their own
  // places, which would show through their tape. 0 leaves each card in its own place.
  float card_top = 0;
};

// By page number.
using PageTable = std::array<PageInfo, kPageCount>;

const PageTable& Pages();

}  // namespace varnok::menu
