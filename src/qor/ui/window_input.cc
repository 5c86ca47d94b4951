// How a window turns SDL's input events into its listeners' events.

#include <SDL3/SDL.h>

#include <array>

#include "qor/ui/key_binds.h"
#include "qor/ui/window.h"

namespace qor::ui {
namespace {

// In the order of SDL's button numbers, which start at 1.
constexpr std::array kMouseButtons{VirtualKey::kMouseLeft, VirtualKey::kMouseMiddle,
                                   VirtualKey::kMouseRight, VirtualKey::kMouseX1,
                                   VirtualKey::kMouseX2};

// A key is known by what it types; one that types nothing in the table, such as an umlaut, by its
// place on a US keyboard.
VirtualKey TranslateKey(const SDL_KeyboardEvent& event) {
  static constexpr std::pair<SDL_Scancode, VirtualKey> kPlaces[] = {
      {SDL_SCANCODE_SEMICOLON, VirtualKey::kSemicolon},
      {SDL_SCANCODE_APOSTROPHE, VirtualKey::kQuote},
      {SDL_SCANCODE_GRAVE, VirtualKey::kBacktick},
      {SDL_SCANCODE_EQUALS, VirtualKey::kPlus},
      {SDL_SCANCODE_SLASH, VirtualKey::kSlash},
      {SDL_SCANCODE_BACKSLASH, VirtualKey::kBackslash},
      {SDL_SCANCODE_LEFTBRACKET, VirtualKey::kLeftBracket},
      {SDL_SCANCODE_RIGHTBRACKET, VirtualKey::kRightBracket},
  };
  if (const KeyInfo* info = FindKeyBySdlCode(event.key)) return info->key;
  // On a German keyboard the key that types ö sits where a US one has the semicolon, so it becomes
  // `kSemicolon`.
  for (const auto& [scancode, key] : kPlaces) {
    if (scancode == event.scancode) return key;
  }
  return VirtualKey::kNone;
}

}  // namespace

// Listeners are asked in order of priority until one sets `handled`; the rest are still visited
// but not called.
template <typename Event>
void Window::Offer(void (WindowInputListener::*handler)(Event&), Event& event) {
  input_listeners_.ForEach([&](WindowInputListener& listener) {
    if (!event.handled) (listener.*handler)(event);
  });
}

// Ignores `handled`, so a listener that saw a press also hears of the release, whoever else
// handles it.
template <typename Event>
void Window::Broadcast(void (WindowInputListener::*handler)(Event&), Event& event) {
  input_listeners_.ForEach([&](WindowInputListener& listener) { (listener.*handler)(event); });
}

void Window::HandleInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      return HandleKey(event);
    case SDL_EVENT_TEXT_INPUT:
      return HandleText(event.text.text);
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return HandleMouseButton(event);
    case SDL_EVENT_MOUSE_MOTION:
      return HandleMouseMotion(event);
    case SDL_EVENT_MOUSE_WHEEL:
      return HandleWheel(event);
    case SDL_EVENT_FINGER_DOWN:
      return HandleTouch(event, TouchEvent::Action::kDown);
    case SDL_EVENT_FINGER_MOTION:
      return HandleTouch(event, TouchEvent::Action::kMove);
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_CANCELED:
      return HandleTouch(event, TouchEvent::Action::kUp);
  }
}

void Window::HandleKey(const SDL_Event& event) {
  KeyEvent key{.key = TranslateKey(event.key), .repeat = event.key.repeat};
  // A key without a translation is dropped here, but the text it types still arrives through
  // `HandleText`.
  if (key.key == VirtualKey::kNone) return;
  // Updated before the listeners and the key binds run, so that `held_` already includes the key
  // being pressed.
  held_.Set(key.key, event.key.down);
  if (!event.key.down) return Broadcast(&WindowInputListener::OnKeyUp, key);
  Offer(&WindowInputListener::OnKeyDown, key);
  // Repeats reach the listeners but not the binds, so holding a key down runs its bind once.
  if (!key.handled && !key.repeat) RunKeyBinds(key.key, held_);
}

void Window::HandleText(const char* text) {
  // Each step moves `text` past one character and gives 0 at the terminator, which ends the loop.
  // The two bytes C3 A9 make one event, U+00E9. Each character has an event of its own, so
  // handling one does not swallow the next.
  while (const char32_t character = SDL_StepUTF8(&text, nullptr)) {
    KeyEvent key{.character = character};
    Offer(&WindowInputListener::OnKeyChar, key);
  }
}

void Window::HandleMouseButton(const SDL_Event& event) {
  // Unsigned on purpose: button 0 wraps to a huge index and fails the same check as button 6,
  // whose index is 5.
  const size_t index = event.button.button - size_t{1};
  if (index >= kMouseButtons.size()) return;
  MouseEvent mouse = MouseEventAt(event.button.x, event.button.y);
  mouse.button = kMouseButtons[index];
  held_.Set(mouse.button, event.button.down);
  if (!event.button.down) return Broadcast(&WindowInputListener::OnMouseUp, mouse);
  Offer(&WindowInputListener::OnMouseDown, mouse);
  if (!mouse.handled) RunKeyBinds(mouse.button, held_);
}

void Window::HandleMouseMotion(const SDL_Event& event) {
  const float density = SDL_GetWindowPixelDensity(sdl_window_);
  MouseEvent mouse = MouseEventAt(event.motion.x, event.motion.y);
  // SDL's own relative motion, not a difference of positions, since a captured pointer keeps
  // moving without changing place. At a density of 2, a motion of 3 becomes 6 pixels.
  mouse.relative_x = event.motion.xrel * density;
  mouse.relative_y = event.motion.yrel * density;
  Offer(&WindowInputListener::OnMouseMove, mouse);
}

void Window::HandleWheel(const SDL_Event& event) {
  // Touchpads and free-spinning wheels report parts of a notch, which are gathered into whole ones.
  if (wheel_fraction_ * event.wheel.y < 0) wheel_fraction_ = 0;
  wheel_fraction_ += event.wheel.y;
  // The cast cuts towards zero, so both directions behave alike. Three events of 0.4 add up to
  // 1.2: one notch is sent and 0.2 stays for later. Likewise -1.2 sends -1 and keeps -0.2.
  const auto notches = static_cast<int32_t>(wheel_fraction_);
  if (notches == 0) return;
  wheel_fraction_ -= static_cast<float>(notches);
  MouseEvent mouse = MouseEventAt(event.wheel.mouse_x, event.wheel.mouse_y);
  mouse.wheel = notches * MouseEvent::kWheelNotch;
  Offer(&WindowInputListener::OnMouseWheel, mouse);
}

void Window::HandleTouch(const SDL_Event& event, TouchEvent::Action action) {
  // SDL gives finger positions as fractions of the window, so 0.5 across a width of 1280 is pixel
  // 640.
  TouchEvent touch{.action = action,
                   .finger = event.tfinger.fingerID,
                   .x = event.tfinger.x * static_cast<float>(physical_width()),
                   .y = event.tfinger.y * static_cast<float>(physical_height())};
  // The end of a touch, cancelled or not, goes to every listener, as with keys and buttons.
  action == TouchEvent::Action::kUp ? Broadcast(&WindowInputListener::OnTouchEvent, touch)
                                    : Offer(&WindowInputListener::OnTouchEvent, touch);
}

// Sends the releases for whatever is still held when the focus goes. It walks the key table, so
// only keys listed there are released, and it runs no key binds.
void Window::ReleaseHeldInput() {
  for (const KeyInfo& info : KeyTable()) {
    if (!held_.Has(info.key)) continue;
    held_.Set(info.key, false);
    if (info.kind == KeyKind::kMouseButton) {
      float x;
      float y;
      // No event supplies a position here, so the pointer's last known one is used.
      SDL_GetMouseState(&x, &y);
      MouseEvent mouse = MouseEventAt(x, y);
      mouse.button = info.key;
      Broadcast(&WindowInputListener::OnMouseUp, mouse);
    } else {
      KeyEvent key{.key = info.key};
      Broadcast(&WindowInputListener::OnKeyUp, key);
    }
  }
}

// SDL reports window units, while listeners get pixels, the unit of `physical_width`. At a density
// of 2, (100, 50) becomes (200, 100).
MouseEvent Window::MouseEventAt(float x, float y) const {
  const float density = SDL_GetWindowPixelDensity(sdl_window_);
  return {.x = x * density, .y = y * density};
}

}  // namespace qor::ui
