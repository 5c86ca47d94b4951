#include "tests/support/hands/hands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"
#include "tests/support/wait.h"

namespace test {
namespace {

// How often an action on a window that is gone by the time it comes finds the window again.
constexpr int kWindowTries = 3;
constexpr std::string_view kPageReport = "VN launcher: page ";
constexpr std::string_view kPauseClosed = "VN pause: closed by ";
// How far the pointer comes from along a row before it clicks there.
constexpr float kPointerRun = 40;
// The pages that take Escape at each frame they draw.
constexpr std::string_view kEscapePages[] = {"pause", "settings", "main menu", "home"};
// The lines that open the main menu's quit question, and those that close it.
constexpr std::string_view kQuitAsked[] = {"VN menu: QUIT\n", "VN menu: quit asked by B or Esc\n"};
constexpr std::string_view kQuitAnswered[] = {"VN menu: quit chosen", "VN menu: quit cancelled"};
// The longest part of an effect's text in the name of a picture.
constexpr size_t kPictureNameEffect = 60;
// The line in which the chat says that its line is open.
constexpr std::string_view kChatLineOpen = "VN chat: the line takes what is typed";

bool IsPaused(std::string_view output) { return LastPage(output) == "pause"; }

// Where the menu is closed, or passing on to the match, the game may drop an Escape.
bool MayDropEscape(std::string_view output) {
  return std::ranges::find(kEscapePages, LastPage(output)) == std::end(kEscapePages);
}

// Letters, digits and underscores of the text, for a file's name.
std::string FileNamePart(std::string_view text, size_t most) {
  std::string part;
  for (char c : text.substr(0, most)) part += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return part;
}

}  // namespace

std::string PageLine(std::string_view page) { return fmt::format("{}{}\n", kPageReport, page); }

std::string LastPage(std::string_view output) {
  const size_t at = output.rfind(kPageReport);
  if (at == output.npos) return {};
  // Closing the pause closes the menu, which says its page again when it next shows.
  const size_t closed = output.rfind(kPauseClosed);
  if (closed != output.npos && closed > at) return {};
  const size_t start = at + kPageReport.size();
  return std::string(output.substr(start, output.find('\n', start) - start));
}

std::string LastPage(const Program& program) { return LastPage(program.output()); }

bool QuitQuestionUp(std::string_view output) {
  // One past where the last of the lines begins, 0 where there is none.
  const auto last_of = [&](std::span<const std::string_view> lines) {
    size_t last = 0;
    for (std::string_view line : lines) {
      const size_t at = output.rfind(line);
      if (at != output.npos) last = std::max(last, at + 1);
    }
    return last;
  };
  return last_of(kQuitAsked) > last_of(kQuitAnswered);
}

Hands::Hands(const Program& program, std::string frame_report)
    : program_(program), frame_report_(std::move(frame_report)) {
  std::ignore = FindWindow();
}

void Hands::Tap(std::vector<std::string> keys) const {
  Focus();
  keys.insert(keys.begin(), {"key", "--delay", "150"});
  XdotoolInput(std::move(keys));
}

void Hands::Type(const std::string& text) const {
  Focus();
  XdotoolInput({"type", "--delay", "100", text});
}

void Hands::Hold(const std::string& key) const {
  Focus();
  XdotoolInput({"keydown", key});
}

void Hands::Release(const std::string& key) const { XdotoolInput({"keyup", key}); }

void Hands::TurnRight(int pixels) const {
  Focus();
  for (int moved = 0; moved < pixels; moved += 20) {
    XdotoolInput({"mousemove_relative", "--", "20", "0"});
  }
}

void Hands::Point(float x, float y) const {
  const Picture shown = Look();
  if (shown.width == 0) return;
  const float scale = shown.width / 1280.0f;
  Focus();
  std::ignore = OnWindow([&](const std::string& window) {
    return std::vector<std::string>{"mousemove", "--window", window, std::to_string(int(x * scale)),
                                    std::to_string(int(y * scale))};
  });
}

void Hands::Click(float x, float y) const {
  Point(x, y);
  XdotoolInput({"click", "1"});
}

Picture Hands::Look() const {
  Picture shown = GrabWindow(window_);
  // Nothing shows of a window that has gone or is not on the screen.
  for (int tries = 1; shown.width == 0 && tries < kWindowTries && FindWindow(); ++tries) {
    shown = GrabWindow(window_);
  }
  return shown;
}

bool Hands::WaitForColour(float x, float y, uint32_t colour) const {
  return WaitUntil([&] {
    const Picture shown = Look();
    const float scale = shown.width / 1280.0f;
    return shown.width != 0 && IsNear(shown.At(x * scale, y * scale), colour, 8);
  });
}

bool Hands::ActUntil(const std::function<void()>& act, std::string_view effect,
                     std::chrono::seconds patience) const {
  const int before = program_.Count(effect);
  return ActUntilHolds(
      act, [&](std::string_view output) { return Occurrences(output, effect) > before; }, effect,
      patience);
}

bool Hands::ActUntilHolds(const std::function<void()>& act,
                          const std::function<bool(std::string_view output)>& effect,
                          std::string_view effect_name, std::chrono::seconds patience) const {
  const auto has_effect = [&] { return effect(program_.output()); };
  for (int tries = 0; tries < 10 && !program_.ended(); ++tries) {
    act();
    if (WaitUntil([&] { return has_effect() || program_.ended(); }, patience)) break;
  }
  if (has_effect()) return true;
  if (!program_.ended()) {
    ADD_FAILURE() << "no \"" << effect_name
                  << "\" after ten tries; the window then: " << SaveFailurePicture(effect_name);
  }
  return false;
}

bool Hands::TapUntil(const std::vector<std::string>& keys, std::string_view effect,
                     std::chrono::seconds patience) const {
  return ActUntil([&] { Tap(keys); }, effect, patience);
}

bool Hands::ClickUntil(float x, float y, std::string_view effect) const {
  return ActUntil([&] { Click(x, y); }, effect);
}

bool Hands::PressEscapeUntil(const std::function<bool(std::string_view output)>& wanted,
                             std::string_view wanted_name) const {
  return PressUntil("Escape", EscapesTaken, wanted, MayDropEscape, wanted_name);
}

bool Hands::PressUntil(const std::string& key, const TogglePresses::Answers& answers,
                       const std::function<bool(std::string_view output)>& wanted,
                       const std::function<bool(std::string_view output)>& may_drop,
                       std::string_view wanted_name) const {
  ToggleWatch watch{
      .output = [&] { return program_.output(); },
      .ended = [&] { return program_.ended(); },
      .wait =
          [](const std::function<bool()>& condition) { return WaitUntil(condition, kPatience); },
  };
  if (!frame_report_.empty()) watch.frames = [&] { return program_.Count(frame_report_); };
  TogglePresses presses(
      std::move(watch), [&] { Tap({key}); }, answers);
  if (presses.Until(wanted, may_drop)) return true;
  if (!program_.ended()) {
    ADD_FAILURE() << "no " << wanted_name << " after " << presses.sent() << " presses of " << key
                  << "; the window then: " << SaveFailurePicture(wanted_name);
  }
  return false;
}

std::string Hands::SaveFailurePicture(std::string_view what) const {
  const std::filesystem::path path = FailurePicturePath(what);
  const Picture shown = Look();
  if (shown.width == 0) return "none, as the window shows nothing";
  if (!qor::CreateFolders(path.parent_path()) || !shown.SavePng(path))
    return "none, as it could not be saved";
  return path.native();
}

std::filesystem::path FailurePicturePath(std::string_view what) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      fmt::format("{}.{}-{}", info ? info->test_suite_name() : "", info ? info->name() : "",
                  FileNamePart(what, kPictureNameEffect));
  const std::optional<std::string> chosen = qor::GetEnv("VN_SCREENSHOTS");
  const std::filesystem::path folder =
      chosen && !chosen->empty() ? std::filesystem::path(*chosen) : std::filesystem::current_path();
  return std::filesystem::absolute(folder / (FileNamePart(name, name.size()) + ".png"));
}

bool ShowThePause(const Hands& hands, const Program& program) {
  if (IsPaused(program.output())) return true;
  return hands.PressEscapeUntil(IsPaused, "pause page");
}

bool LeaveThroughThePause(const Hands& hands, const Program& program, float x, float y) {
  const auto paused = [&] { return IsPaused(program.output()); };
  return hands.ActUntil(
      [&] {
        if (!paused() && !ShowThePause(hands, program)) return;
        // The pointer moves along the row first, so that Return chooses the row even should the
        // click be dropped. A click while the question is up falls on its veil and does nothing,
        // and Return gives the question's first answer.
        hands.Point(x + kPointerRun, y);
        hands.Click(x, y);
        hands.Tap({"Return"});
      },
      "VN pause: Exit Game chosen");
}

bool AskToQuit(const Hands& hands, const Program& program, float x, float y) {
  // A click on the question's veil does nothing, so the row is clicked only while it is down.
  return hands.ActUntilHolds(
      [&] {
        if (!QuitQuestionUp(program.output())) hands.Click(x, y);
      },
      QuitQuestionUp, "the quit question");
}

bool OpenTheChatLine(const Hands& hands, const Program& program) {
  const auto opens = [](std::string_view output) { return Occurrences(output, kChatLineOpen); };
  const int before = opens(program.output());
  // In the match the chat drops its key while the menu is open, whichever page it shows.
  return hands.PressUntil(
      "t", opens, [&](std::string_view output) { return opens(output) > before; },
      [](std::string_view) { return true; }, "open chat line");
}

void Hands::Focus() const {
  std::ignore = OnWindow([](const std::string& window) {
    return std::vector<std::string>{"windowraise", window, "windowfocus", "--sync", window};
  });
}

bool Hands::OnWindow(
    const std::function<std::vector<std::string>(const std::string&)>& arguments) const {
  for (int tries = 0; tries < kWindowTries; ++tries) {
    std::vector<std::string> call = arguments(window_);
    call.insert(call.begin(), "xdotool");
    auto child = qor::ChildProcess::Start({.arguments = std::move(call), .discard_errors = true});
    if (child && child->Wait() == 0) return true;
    // A window that is gone is no fault of the program while it shows another one.
    if (!FindWindow()) return false;
  }
  ADD_FAILURE() << "xdotool failed on the program's window " << window_ << " again and again";
  return false;
}

bool Hands::FindWindow() const {
  std::string found = test::FindWindow(program_);
  if (found.empty()) return false;
  window_ = std::move(found);
  return true;
}

}  // namespace test
