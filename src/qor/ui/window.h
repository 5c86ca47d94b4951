#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qor/ui/key_names.h"
#include "qor/ui/observer_list.h"
#include "qor/ui/window_listener.h"
#include "qor/ui/windowed_app_context.h"

struct SDL_Window;
union SDL_Event;

namespace qor::ui {

class Presenter;

struct WindowOptions {
  enum class Start { kNormal, kBackground, kHidden };

  // What the flags `window_width`, `window_height`, `monitor`, `fullscreen` and `window_start` say.
  static WindowOptions FromFlags(std::string title);

  std::string title;
  int32_t width = 1280;
  int32_t height = 720;
  // As in "qor/ui/display.h".
  int32_t display = 0;
  bool fullscreen = false;
  Start start = Start::kNormal;
};

// A resizable desktop window. It belongs to the UI thread, except where an operation says that it
// is for any thread, and is destroyed before its context.
class Window {
 public:
  static constexpr uint32_t kBaseDpi = 96;

  // An open window, or null with the reason in the log.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, const WindowOptions& options);
  ~Window();

  // These are for any thread. The size is 0 x 0 once the window has closed; the SDL window lasts
  // as long as this object.
  WindowedAppContext& app_context() const { return context_; }
  SDL_Window* sdl_window() const { return sdl_window_; }
  bool is_open() const { return open_; }
  uint32_t physical_width() const { return open_ ? size_.load().width : 0; }
  uint32_t physical_height() const { return open_ ? size_.load().height : 0; }
  uint32_t dpi() const { return dpi_; }
  float dpi_scale() const { return static_cast<float>(dpi()) / kBaseDpi; }
  bool HasFocus() const { return focused_; }

  void SetTitle(const std::string& title);
  void SetVisible(bool visible);
  // In the mode given to `SetFullscreenDisplayMode`, else borderless over the desktop.
  void SetFullscreen(bool fullscreen);
  bool IsFullscreen() const;
  // Tells the listeners and takes the window off the screen for good.
  void RequestClose();

  // A listener outlives its registration. Input goes to the highest priority first, and key presses
  // that nobody handles go on to the key binds.
  void AddListener(WindowListener* listener) { listeners_.Add(listener); }
  void RemoveListener(WindowListener* listener) { listeners_.Remove(listener); }
  void AddInputListener(WindowInputListener* listener, int priority);
  void RemoveInputListener(WindowInputListener* listener) { input_listeners_.Remove(listener); }

  // Hides the pointer and holds it in the window while that has the focus. Any thread; takes effect
  // at the loop's next turn.
  void SetMouseCaptured(bool captured);
  bool IsMouseCaptured() const { return mouse_captured_; }
  // Whether typing makes characters, with the desktop's input method or on-screen keyboard.
  void SetTextInput(bool enabled);

  // Who paints the window. Null releases the presenter's swap chain and surface, so that the
  // application can make its own. Not from within a dialog: defer the call.
  void SetPresenter(Presenter* presenter);
  // Any thread.
  void RequestPaint();
  // For animation: a paint one display refresh after the last one began.
  void RequestPaintAtNextRefresh();

 private:
  friend class WindowedAppContext;
  using SteadyClock = std::chrono::steady_clock;

  struct alignas(8) Size {
    uint32_t width = 0;
    uint32_t height = 0;
  };

  Window(WindowedAppContext& context, SDL_Window* sdl_window);

  // The message loop's side.
  std::chrono::milliseconds LimitWait(std::chrono::milliseconds timeout) const;
  void HandleEvent(const SDL_Event& event);
  void Update();
  void PaintIfDue();
  void ReadDpi();

  // In window_input.cc.
  void HandleInputEvent(const SDL_Event& event);
  void HandleKey(const SDL_Event& event);
  void HandleText(const char* text);
  void HandleMouseButton(const SDL_Event& event);
  void HandleMouseMotion(const SDL_Event& event);
  void HandleWheel(const SDL_Event& event);
  void HandleTouch(const SDL_Event& event, TouchEvent::Action action);
  void ReleaseHeldInput();
  MouseEvent MouseEventAt(float x, float y) const;
  template <typename Event>
  void Offer(void (WindowInputListener::*handler)(Event&), Event& event);
  template <typename Event>
  void Broadcast(void (WindowInputListener::*handler)(Event&), Event& event);

  WindowedAppContext& context_;
  SDL_Window* const sdl_window_;
  std::atomic<bool> open_ = true;
  bool closing_ = false;
  std::atomic<Size> size_;
  std::atomic<uint32_t> dpi_ = kBaseDpi;
  std::atomic<bool> focused_ = false;

  ObserverList<WindowListener> listeners_;
  ObserverList<WindowInputListener> input_listeners_;
  KeySet held_;
  float wheel_fraction_ = 0;
  std::atomic<bool> mouse_capture_wanted_ = false;
  bool mouse_captured_ = false;

  Presenter* presenter_ = nullptr;
  std::atomic<bool> paint_requested_ = false;
  SteadyClock::time_point last_paint_;
  std::optional<SteadyClock::time_point> next_paint_;
};

}  // namespace qor::ui
