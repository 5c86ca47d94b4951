#include "tests/support/hands/hands.h"

#include <gtest/gtest.h>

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

}  // namespace

std::string PageLine(std::string_view page) { return fmt::format("{}{}\n", kPageReport, page); }

std::string LastPage(const Program& program) {
  const std::string output = program.output();
  const size_t at = output.rfind(kPageReport);
  if (at == output.npos) return {};
  // Closing the pause closes the menu, which says its page again when it next shows.
  const size_t closed = output.rfind(kPauseClosed);
  if (closed != output.npos && closed > at) return {};
  const size_t start = at + kPageReport.size();
  return output.substr(start, output.find('\n', start) - start);
}

Hands::Hands(const Program& program) : program_(program) { std::ignore = FindWindow(); }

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
  const auto has_effect = [&] { return program_.Count(effect) > before; };
  for (int tries = 0; tries < 10 && !program_.ended(); ++tries) {
    act();
    if (WaitUntil([&] { return has_effect() || program_.ended(); }, patience)) break;
  }
  return has_effect();
}

bool Hands::TapUntil(const std::vector<std::string>& keys, std::string_view effect,
                     std::chrono::seconds patience) const {
  return ActUntil([&] { Tap(keys); }, effect, patience);
}

bool Hands::ClickUntil(float x, float y, std::string_view effect) const {
  return ActUntil([&] { Click(x, y); }, effect);
}

bool ShowThePause(const Hands& hands, const Program& program) {
  const auto paused = [&] { return LastPage(program) == "pause"; };
  if (paused()) return true;
  // Escape closes the pause page too, so it is pressed again only while the page is not up.
  return hands.ActUntil(
      [&] {
        if (!paused()) hands.Tap({"Escape"});
      },
      PageLine("pause"));
}

bool LeaveThroughThePause(const Hands& hands, const Program& program, float x, float y) {
  const auto paused = [&] { return LastPage(program) == "pause"; };
  return hands.ActUntil(
      [&] {
        if (!paused()) {
          hands.Tap({"Escape"});
          if (!WaitUntil(paused, kPatience)) return;
        }
        // The pointer moves along the row first, so that Return chooses the row even should the
        // click be dropped. A click while the question is up falls on its veil and does nothing,
        // and Return gives the question's first answer.
        hands.Point(x + kPointerRun, y);
        hands.Click(x, y);
        hands.Tap({"Return"});
      },
      "VN pause: Exit Game chosen");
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
