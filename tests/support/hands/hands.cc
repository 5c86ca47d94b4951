#include "tests/support/hands/hands.h"

#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"
#include "tests/support/wait.h"

namespace test {

Hands::Hands(const Program& program) : program_(program), window_(FindWindow(program)) {}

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
  const float scale = Look().width / 1280.0f;
  Focus();
  XdotoolInput({"mousemove", "--window", window_, std::to_string(int(x * scale)),
                std::to_string(int(y * scale))});
}

void Hands::Click(float x, float y) const {
  Point(x, y);
  XdotoolInput({"click", "1"});
}

Picture Hands::Look() const { return GrabWindow(window_); }

bool Hands::WaitForColour(float x, float y, uint32_t colour) const {
  return WaitUntil([&] {
    const Picture shown = Look();
    const float scale = shown.width / 1280.0f;
    return IsNear(shown.At(x * scale, y * scale), colour, 8);
  });
}

bool Hands::ActUntil(const std::function<void()>& act, std::string_view effect,
                     std::chrono::seconds patience) const {
  const int before = program_.Count(effect);
  for (int tries = 0; tries < 10; ++tries) {
    act();
    if (WaitUntil([&] { return program_.Count(effect) > before; }, patience)) return true;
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

void Hands::Focus() const {
  XdotoolInput({"windowraise", window_, "windowfocus", "--sync", window_});
}

}  // namespace test
