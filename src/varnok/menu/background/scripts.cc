// Two players of timed steps, for driving the menu without a person. They feed the same input that
// real devices do.
#include <algorithm>
#include <deque>
#include <initializer_list>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {
namespace {

using qor::ConsumePrefix;

// The action of the game's own pause that the pause test opens it with.
constexpr int kGamePauseAction = 3;
// Must agree with the order of the pause page's rows, as `Select` writes them straight into
// `pause.row`.
constexpr int kLeaveRow = 8;
constexpr int kSuicideRow = 9;

// "TIME:WORD,TIME:WORD", played in the order written.
class Steps {
 public:
  // A piece without a colon is dropped. The word is all that follows the first colon, so it may
  // hold further colons, but no comma.
  explicit Steps(std::string_view text) {
    for (std::string_view piece : qor::Split(text, ',')) {
      const size_t colon = piece.find(':');
      if (colon != piece.npos) steps_.emplace_back(LeadingNumber(piece), piece.substr(colon + 1));
    }
  }

  // Looks at the front step alone, so a step waits for those written before it: in "5:a,2:b", b
  // comes after a, once 5 has passed.
  std::optional<std::string> TakeDue(double time) {
    if (steps_.empty() || time <= steps_.front().first) return std::nullopt;
    std::string word = std::move(steps_.front().second);
    steps_.pop_front();
    return word;
  }

 private:
  std::deque<std::pair<double, std::string>> steps_;
};

// An initializer_list does not own its pairs. They live as long as the namespace constant that was
// initialized with them, so copying one into `Find` is cheap, but one made from a temporary must
// not be kept.
template <typename Value>
using Words = std::initializer_list<std::pair<std::string_view, Value>>;

template <typename Value>
std::optional<Value> Find(Words<Value> words, std::string_view word) {
  for (const auto& [name, value] : words) {
    if (name == word) return value;
  }
  return std::nullopt;
}

// The buttons of the game's own menus, in each script.
const Words<PadButton> kPauseGameButtons{
    {"vnb", kPadB},   {"vna", kPadA},         {"vny", kPadY},        {"vndown", kPadDown},
    {"vnup", kPadUp}, {"vnright", kPadRight}, {"vnstart", kPadStart}};
const Words<PadButton> kMenuGameButtons{{"vnb", kPadB},
                                        {"vna", kPadA},
                                        {"vndown", kPadDown},
                                        {"vnup", kPadUp},
                                        {"vnright", kPadRight},
                                        {"vnleft", kPadLeft},
                                        {"vnrb", kPadRightBumper},
                                        {"vnlb", kPadLeftBumper}};

// "select", "yes", "leave" and "suicide" all press A; for the last two, `PauseTest::Select` has
// moved to the row first.
const Words<bool Input::*> kPausePresses{
    {"down", &Input::down}, {"left", &Input::left}, {"right", &Input::right}, {"tab", &Input::rb},
    {"back", &Input::b},    {"select", &Input::a},  {"yes", &Input::a},       {"leave", &Input::a},
    {"suicide", &Input::a}, {"x", &Input::x},       {"y", &Input::y}};

// Beside the letters and the keys of the menu's controls.
const Words<ImGuiKey> kOtherKeys{{"f6", ImGuiKey_F6},
                                 {"f7", ImGuiKey_F7},
                                 {"f8", ImGuiKey_F8},
                                 {"backspace", ImGuiKey_Backspace}};

void PressGameButton(GameMenu& menu, PadButton button) {
  menu.game->PressVn({button});
  // Only A, B and Y are also passed on to the reopening state, which `pad_mutex` guards.
  if (button != kPadA && button != kPadB && button != kPadY) return;
  std::lock_guard lock(menu.pad_mutex);
  Passing(menu.reopen, button);
}

// Opens the game's pause and then the menu's in the first match, and plays VN_PAUSE_STEPS there.
class PauseTest {
 public:
  // VN_PAUSE_TEST holds the seconds to the first and, after a comma, to the second.
  PauseTest() {
    // Without the variable, or with a negative first time, the phase stays `kDone` and `Play` does
    // nothing. "5,8" gives 5 and 8. With no comma, `npos + 1` wraps to 0, so the one number serves
    // as both times.
    const auto times = qor::GetNonEmptyEnv("VN_PAUSE_TEST");
    if (!times) return;
    pause_at_ = LeadingNumber(*times);
    steps_at_ = LeadingNumber(times->substr(times->find(',') + 1));
    if (pause_at_ >= 0) phase_ = Phase::kWaiting;
  }

  void Play(GameMenu& menu) {
    if (phase_ == Phase::kDone || !menu.game->InMatch()) return;
    // Set once, in the first frame with a loaded level, and kept: the times count from there, and
    // a later match does not start the test again.
    if (!in_match_ && menu.game->LevelLoaded()) in_match_ = ImGui::GetTime();
    if (!in_match_) return;

    const double time = ImGui::GetTime() - *in_match_;
    if (phase_ == Phase::kWaiting && time > pause_at_) {
      menu.game->RunPauseAction(kGamePauseAction);
      phase_ = Phase::kPaused;
    }
    // Not an `else`, so both times may fall due in the same frame. The steps themselves begin a
    // frame later at the earliest. A bare test leaves the match here and opens no menu.
    if (phase_ == Phase::kPaused && time > steps_at_) {
      bare_ ? menu.game->LeaveMatch() : menu.OpenPause();
      phase_ = bare_ ? Phase::kDone : Phase::kStepping;
    } else if (phase_ == Phase::kStepping) {
      // One step a frame, with times counted from `steps_at_`: after "5,8", the default steps come
      // once 10 and 11 s have passed.
      if (const auto word = steps_.TakeDue(time - steps_at_)) Act(menu, *word);
    }
  }

 private:
  enum class Phase { kWaiting, kPaused, kStepping, kDone };

  static void Act(GameMenu& menu, std::string_view word) {
    QOR_LOG_INFO("VN pause test: {}", word);
    // Runs for each word, before the press is looked up: "leave" moves to its row and then presses
    // A, while "row3" moves and presses nothing.
    Select(menu, word);
    if (const auto button = Find(kPauseGameButtons, word)) {
      // The menu's own pause is closed before the game gets its Start press.
      if (button == kPadStart) menu.open = false;
      PressGameButton(menu, *button);
    } else if (const auto field = Find(kPausePresses, word)) {
      std::lock_guard lock(menu.pad_mutex);
      // `*field` takes the member pointer out of the optional, and `.*` applies it to the pending
      // pad input.
      menu.pending.pad_pending.** field = true;
    }
  }

  // `ConsumePrefix` shortens this function's own copy of the word; `Act` still has the whole of
  // it.
  static void Select(GameMenu& menu, std::string_view word) {
    SettingsView& view = menu.settings_view;
    if (word == "leave" || word == "suicide") {
      menu.pause.row = word == "leave" ? kLeaveRow : kSuicideRow;
    } else if (word == "panel") {
      menu.pause.panel = true;
      menu.row = view.controls_sub_page = 0;
    } else if (ConsumePrefix(word, "row")) {
      menu.pause.row = qor::LeadingInteger<int>(word);
    } else if (ConsumePrefix(word, "tabto")) {
      // Held within the existing tabs: a number past the end gives the last one.
      view.tab = std::clamp(qor::LeadingInteger<int>(word), 0, SettingsView::kTabCount - 1);
      menu.row = view.controls_sub_page = 0;
    } else if (ConsumePrefix(word, "prow=")) {
      // A name that is not found on this tab leaves the row where it was.
      menu.row = FindSettingRow(menu, view.tab, word).value_or(menu.row);
    }
  }

  const bool bare_ = EnvSwitchOn("VN_PAUSE_BARE");
  Steps steps_{qor::GetEnv("VN_PAUSE_STEPS").value_or("2:leave,3:yes")};
  Phase phase_ = Phase::kDone;
  double pause_at_ = 0;
  double steps_at_ = 0;
  std::optional<double> in_match_;
};

// Plays VN_MENU_STEPS from the program's first frame on.
class MenuSteps {
 public:
  void Play(GameMenu& menu) {
    // Lets go of the button that a click pressed in the frame before, so that press and release
    // fall into different frames. This comes before the new steps, which may click again.
    if (std::exchange(mouse_release_pending_, false)) {
      ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    }
    // Unlike the pause test, this plays all the steps that are due in one frame.
    while (const auto word = steps_.TakeDue(ImGui::GetTime())) {
      QOR_LOG_INFO("VN menu steps: {}", *word);
      Act(menu, *word);
    }
  }

 private:
  void Act(GameMenu& menu, std::string_view word) {
    // Split at the first slash only, so "click/100/200" has the verb "click" and the object
    // "100/200". A word without a slash is a button, and an unknown verb does nothing.
    const size_t slash = word.find('/');
    if (slash == word.npos) return PressButton(menu, word);
    const std::string_view verb = word.substr(0, slash), object = word.substr(slash + 1);
    if (verb == "key") {
      // "key" sets the menu's pending input directly, whereas "press" goes through ImGui's event
      // queue.
      std::lock_guard lock(menu.pad_mutex);
      Press(menu.pending.key_pending, &Control::key_name, object);
    } else if (verb == "type") {
      // Copied into a string because ImGui needs a terminating zero, which a view does not
      // promise.
      ImGui::GetIO().AddInputCharactersUTF8(std::string(object).c_str());
    } else if (verb == "press" || verb == "hold" || verb == "release") {
      UseKey(verb, object);
    } else if (verb == "move" || verb == "click" || verb == "mdown" || verb == "mup") {
      UseMouse(verb, object);
    }
  }

  // `naming` chooses the name that is compared, so that one search serves both pad and key names.
  // An unknown name presses nothing.
  static void Press(Input& input, std::string_view Control::*naming, std::string_view name) {
    const auto control = std::ranges::find(kControls, name, naming);
    if (control != kControls.end()) input.*control->field = true;
  }

  static void PressButton(GameMenu& menu, std::string_view word) {
    if (const auto button = Find(kMenuGameButtons, word)) PressGameButton(menu, *button);
    // A "vn" word is for the game's menus alone and does not count as activity on the menu's pad,
    // even if no button has that name.
    if (word.starts_with("vn")) return;
    std::lock_guard lock(menu.pad_mutex);
    menu.pending.pad_activity = true;
    Press(menu.pending.pad_pending, &Control::name, word);
  }

  static std::optional<ImGuiKey> KeyNamed(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
      // ImGui numbers its letter keys in sequence, so "c" is `ImGuiKey_A + 2`.
      return static_cast<ImGuiKey>(ImGuiKey_A + (name[0] - 'a'));
    }
    const auto control = std::ranges::find(kControls, name, &Control::key_name);
    return control != kControls.end() ? control->key : Find(kOtherKeys, name);
  }

  static void UseKey(std::string_view verb, std::string_view name) {
    const auto key = KeyNamed(name);
    // "press" queues both events, "hold" the first alone and "release" the second alone.
    if (key && verb != "release") ImGui::GetIO().AddKeyEvent(*key, true);
    if (key && verb != "hold") ImGui::GetIO().AddKeyEvent(*key, false);
  }

  // `place` is "X/Y" on the stage.
  void UseMouse(std::string_view verb, std::string_view place) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 point =
        Stage(io.DisplaySize)
            .At(LeadingNumber(place), LeadingNumber(place.substr(place.find('/') + 1)));
    // From close by, so that there is a movement even when the pointer is there already.
    io.AddMousePosEvent(point.x - 2, point.y);
    io.AddMousePosEvent(point.x, point.y);
    // "click" and "mdown" press the button, "mup" releases it; the release of a click is left to
    // the next frame's `Play`.
    if (verb != "move") io.AddMouseButtonEvent(ImGuiMouseButton_Left, verb != "mup");
    if (verb == "click") mouse_release_pending_ = true;
  }

  Steps steps_{qor::GetEnv("VN_MENU_STEPS").value_or("")};
  bool mouse_release_pending_ = false;
};

}  // namespace

// `State` keeps both players between frames, and with them their place in the scripts.
void PlayScripts(GameMenu& menu) {
  menu.State<PauseTest>().Play(menu);
  menu.State<MenuSteps>().Play(menu);
}

}  // namespace varnok::menu
