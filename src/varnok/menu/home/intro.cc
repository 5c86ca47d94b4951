// Page 0: the rating card, then the game's own cards over the intro music.
#include "varnok/menu/home/intro.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <span>

#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/audio/sound_player.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// Plays the startup cards: the rating card on its own clock, then a row of cards timed against the
// music. IntroPage runs once a frame, turns launcher.intro_started_at into the time since its
// first frame, and passes that to IntroEnds and IntroCardAt, which decide from the time alone and
// draw nothing. StartMusic picks the sound file and settles maker_card, by which the timeline is
// chosen, so it must run before those two once the rating card's time is up. End sets the start
// time back to -1, so that a later visit begins anew.
struct TimedCard {
  std::string_view name;
  double from;
  double to;
  double fade_out;
  bool stretch = false;
};

// Seconds after the music starts.
constexpr std::array kWithZarn{
    TimedCard{"card1", 0.27, 2.19, 0.3}, TimedCard{"card2", 2.19, 4.17, 0.3},
    TimedCard{"card3", 4.17, 6.00, 0.3}, TimedCard{"card4", 6.00, 7.85, 0.3},
    TimedCard{"zarn", 7.85, 9.66, 0.3},  TimedCard{"card5", 9.66, 14.15, 0.9, true},
};
constexpr std::array kGame{
    TimedCard{"card1", 0.27, 2.19, 0.3},        TimedCard{"card2", 2.19, 4.17, 0.3},
    TimedCard{"card3", 4.17, 6.02, 0.3},        TimedCard{"card4", 6.02, 7.83, 0.3},
    TimedCard{"card5", 7.83, 12.33, 0.9, true},
};
// Loaded one a frame while the rating card shows, so that none is decoded when it is due.
constexpr std::array<std::string_view, 6> kWarm{"card1", "card2", "card3",
                                                "card4", "zarn",  "card5"};

constexpr double kRatingFade = 0.4;
constexpr double kCardFadeIn = 0.25;
// Presses this early are the ones that opened the launcher.
constexpr double kSkipAfter = 0.3;
constexpr double kEndMargin = 0.1;

// The span points into an array at namespace scope, so it outlives the call. IntroLength reads the
// end of the last entry, so the card that ends last must stay last in both arrays.
std::span<const TimedCard> Timeline(bool maker_card) {
  if (maker_card) return kWithZarn;
  return kGame;
}

struct IntroState {
  bool music = false;
  bool maker_card = false;
};

fs::path StartupDir() { return ExtractedDir() / "startup"; }

fs::path CardFile(std::string_view name) { return StartupDir() / (std::string(name) + ".png"); }

// The longer timeline needs both files. With either one missing, the sound and the cards fall back
// together, so that they still match each other.
void StartMusic(IntroState& intro) {
  intro.music = true;
  const fs::path folder = StartupDir();
  intro.maker_card = qor::IsFile(folder / "intro.wav") && qor::IsFile(folder / "zarn.png");
  PlaySoundOnce(folder / (intro.maker_card ? "intro.wav" : "logos.wav"));
  QOR_LOG_INFO("VN intro: the music, {}",
               intro.maker_card ? "with the ZARN Studios card" : "the game's own five cards");
}

void End(GameMenu& menu, double t, bool skipped) {
  QOR_LOG_INFO("VN intro: {} after {:.1f} s", skipped ? "skipped" : "done", t);
  StopSounds();
  menu.launcher.intro_started_at = -1;
  AfterIntro(menu);
}

// Over a 16:9 area of the window's full height, centred; a 4:3 window loses the sides.
void DrawCard(ImDrawList* draw, ImVec2 display, const IntroCard& card) {
  // At 1280x960 the area is 1706.7 wide and runs from -213.3 to 1493.3, which cuts both sides. A
  // window wider than 16:9 keeps the black of IntroPage's fill at its sides.
  const float width = display.y * 16 / 9;
  const Rect area{{(display.x - width) / 2, 0}, {(display.x + width) / 2, display.y}};
  kit::DrawImageFile(draw, CardFile(card.name), area,
                     card.stretch ? kit::Fit::kStretch : kit::Fit::kCover);
  if (card.opacity < 1) {
    // The fade is black laid over the finished card: an opacity of 0.75 gives an alpha of 63.
    const int alpha = std::clamp(static_cast<int>((1 - card.opacity) * 255), 0, 255);
    kit::Fill(draw, {{0, 0}, display}, kit::WithAlpha(0xff000000, alpha));
  }
}

void WarmNextCard(ImDrawList* draw) {
  // The frame count modulo six gives the cards their turns. The box has no size and lies outside
  // the window, so the drawing loads the file and shows nothing.
  const std::string_view name = kWarm[ImGui::GetFrameCount() % kWarm.size()];
  kit::DrawImageFile(draw, CardFile(name), {{-8, -8}, {-8, -8}});
}

}  // namespace

double IntroLength(bool maker_card) { return Timeline(maker_card).back().to; }

std::optional<IntroCard> IntroCardAt(double t, bool maker_card) {
  if (t < kIntroRatingSeconds) {
    // The lowest of the three wins, which gives a fade at both ends: 0.25 at t = 0.1 and again at
    // t = 2.9.
    const double opacity =
        std::min({(kIntroRatingSeconds - t) / kRatingFade, t / kRatingFade, 1.0});
    return IntroCard{"esrb", /*stretch=*/true, opacity};
  }
  const double c = t - kIntroRatingSeconds;
  for (const TimedCard& card : Timeline(maker_card)) {
    // Both ends belong to a card, so at 2.19 card1 and card2 both match. The earlier one is taken,
    // at an opacity of 0.
    if (c < card.from || c > card.to) continue;
    const double opacity =
        std::min({(card.to - c) / card.fade_out, (c - card.from) / kCardFadeIn, 1.0});
    return IntroCard{card.name, card.stretch, opacity};
  }
  return std::nullopt;
}

bool IntroEnds(double t, bool maker_card, bool skip) {
  // Without a skip the game's own timeline ends just after 3 + 12.33 + 0.1 = 15.43 seconds.
  return t > kIntroRatingSeconds + IntroLength(maker_card) + kEndMargin || (t > kSkipAfter && skip);
}

void IntroPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  IntroState& intro = menu.State<IntroState>();
  double& started = menu.launcher.intro_started_at;
  if (started < 0) {
    started = frame.now;
    intro.music = false;
    QOR_LOG_INFO("VN intro: the startup cards");
  }
  const double t = frame.now - started;
  // Before IntroEnds and IntroCardAt, which read the maker_card that this sets.
  if (t >= kIntroRatingSeconds && !intro.music) StartMusic(intro);

  const ImVec2 display = frame.io.DisplaySize;
  kit::Fill(frame.draw, {{0, 0}, display}, 0xff000000);
  const Input& input = frame.input;
  const bool skip =
      input.a || input.b || input.start || ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  // Leaves before any card is drawn, since End has already handed the menu on to AfterIntro.
  if (IntroEnds(t, intro.maker_card, skip)) return End(menu, t, skip);

  if (const auto card = IntroCardAt(t, intro.maker_card)) DrawCard(frame.draw, display, *card);
  if (t > 1 && t < kIntroRatingSeconds) WarmNextCard(frame.draw);
}

}  // namespace varnok::menu
