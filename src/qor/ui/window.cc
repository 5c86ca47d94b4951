/*
 * Makes an SDL window, keeps its size, DPI and focus in atomics that other threads read, and
 * paints it through a presenter. SDL events enter at `HandleEvent`, which records the new state,
 * tells the listeners and asks for a paint, or passes input on. `Update` then applies what has
 * been asked for: the mouse capture, the presenter's release after a close, and a paint. A paint
 * is asked for by a flag or by a due time; `LimitWait` shortens the loop's sleep to that time, and
 * `PaintIfDue` uses up both.
 */
#include "qor/ui/window.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "qor/logging/log.h"
#include "qor/ui/display.h"
#include "qor/ui/flags.h"
#include "qor/ui/presenter.h"

namespace qor::ui {
namespace {

constexpr float kAssumedRefreshRate = 60;

SDL_Window* CreateSdlWindow(const WindowOptions& options) {
  // Hidden until it is on the right display and in the right mode.
  constexpr SDL_WindowFlags kFlags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_HIDDEN;
  const auto create = [&](SDL_WindowFlags flags) {
    return SDL_CreateWindow(options.title.c_str(), options.width, options.height, flags);
  };
  // A window needs no Vulkan; whoever wants to draw reports its absence.
  SDL_Window* window = create(kFlags | SDL_WINDOW_VULKAN);
  return window ? window : create(kFlags);
}

}  // namespace

WindowOptions WindowOptions::FromFlags(std::string title) {
  WindowOptions options{.title = std::move(title),
                        .display = FLAGS_monitor.Get(),
                        .fullscreen = FLAGS_fullscreen.Get()};
  // Zero or less keeps the default, so a width flag of 0 gives 1280.
  if (FLAGS_window_width.Get() > 0) options.width = FLAGS_window_width.Get();
  if (FLAGS_window_height.Get() > 0) options.height = FLAGS_window_height.Get();
  if (FLAGS_window_start.Is("background")) options.start = Start::kBackground;
  if (FLAGS_window_start.Is("hidden")) options.start = Start::kHidden;
  return options;
}

std::unique_ptr<Window> Window::Create(WindowedAppContext& context, const WindowOptions& options) {
  SDL_Window* sdl_window = CreateSdlWindow(options);
  if (!sdl_window) {
    QOR_LOG_ERROR("The window could not be created: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Window> window(new Window(context, sdl_window));
  MoveToDisplay(*window, options.display);
  if (options.fullscreen) window->SetFullscreen(true);
  // SDL looks at this hint when the window is shown, so it has to be set before `SetVisible`. With
  // "0" a background window appears without taking the focus.
  SDL_SetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN,
              options.start == WindowOptions::Start::kNormal ? "1" : "0");
  window->SetVisible(options.start != WindowOptions::Start::kHidden);

  // Read after the move and the mode change, since both can alter the size in pixels. The caller
  // thus has a size and DPI before the first event is handled.
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(sdl_window, &width, &height);
  window->size_ = Size{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  window->ReadDpi();
  return window;
}

Window::Window(WindowedAppContext& context, SDL_Window* sdl_window)
    : context_(context), sdl_window_(sdl_window) {
  context_.windows_.Add(this);
}

Window::~Window() {
  // The surface has to go before the SDL window it was made from, so the presenter lets go first.
  SetPresenter(nullptr);
  context_.windows_.Remove(this);
  SDL_DestroyWindow(sdl_window_);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(sdl_window_, title.c_str()); }

void Window::SetVisible(bool visible) {
  // `RequestClose` clears `open_` before it calls this, so a closed window can never be shown
  // again.
  visible&& open_ ? SDL_ShowWindow(sdl_window_) : SDL_HideWindow(sdl_window_);
}

void Window::SetFullscreen(bool fullscreen) {
  // Some desktops change the mode asynchronously, so `IsFullscreen` may still give the old answer
  // just after a success.
  if (!SDL_SetWindowFullscreen(sdl_window_, fullscreen)) {
    QOR_LOG_WARN("The window could not change its mode: {}", SDL_GetError());
  }
}

bool Window::IsFullscreen() const {
  return SDL_GetWindowFlags(sdl_window_) & SDL_WINDOW_FULLSCREEN;
}

void Window::RequestClose() {
  // A listener may call this again from `OnClosing`; the exchange makes that call return at once.
  // `open_` is still true while the listeners run, so they can still read the size.
  if (std::exchange(closing_, true)) return;
  listeners_.ForEach([](WindowListener& listener) { listener.OnClosing(); });
  // The presenter is released by `Update`, since this may be called from within its paint.
  open_ = false;
  SetVisible(false);
  context_.QuitIfNoWindowIsOpen();
}

void Window::AddInputListener(WindowInputListener* listener, int priority) {
  input_listeners_.Add(listener, priority);
}

void Window::SetMouseCaptured(bool captured) {
  // Only a change wakes the loop. SDL itself is called later, by `Update` on the UI thread.
  if (mouse_capture_wanted_.exchange(captured) != captured) context_.Wake();
}

void Window::SetTextInput(bool enabled) {
  if (enabled == SDL_TextInputActive(sdl_window_)) return;
  enabled ? SDL_StartTextInput(sdl_window_) : SDL_StopTextInput(sdl_window_);
}

void Window::SetPresenter(Presenter* presenter) {
  if (presenter == presenter_) return;
  // The member is cleared before the call, so anything that comes back here from `SetWindow` finds
  // no presenter.
  if (presenter_) std::exchange(presenter_, nullptr)->SetWindow(nullptr);
  // A closed window gives up its old presenter but takes no new one.
  if (!presenter || !open_) return;
  presenter->LeaveWindow();
  presenter_ = presenter;
  presenter_->SetWindow(this);
  RequestPaint();
}

void Window::RequestPaint() {
  // Requests made before the next paint merge into one, and only the first wakes the loop.
  if (!paint_requested_.exchange(true)) context_.Wake();
}

void Window::RequestPaintAtNextRefresh() {
  const float rate = GetDesktopDisplayMode(0, this).refresh_rate;
  const std::chrono::duration<float> period(1 / (rate > 0 ? rate : kAssumedRefreshRate));
  // Counted from the start of the last paint, so painting time does not stretch the period: at 60
  // Hz the next is due about 16.7 ms after that start. UI thread only, as `next_paint_` is not
  // atomic.
  next_paint_ = last_paint_ + std::chrono::duration_cast<SteadyClock::duration>(period);
}

std::chrono::milliseconds Window::LimitWait(std::chrono::milliseconds timeout) const {
  using std::chrono::milliseconds;
  if (!next_paint_) return timeout;
  // Rounded down: 3.7 ms left becomes a wait of 3 ms, and `PaintIfDue` accepts the 0.7 ms that
  // remain. A time already past becomes zero. `timeout` must not be negative, or the clamp's
  // bounds would cross.
  const auto left = std::chrono::floor<milliseconds>(*next_paint_ - SteadyClock::now());
  return std::clamp(left, milliseconds::zero(), timeout);
}

void Window::HandleEvent(const SDL_Event& event) {
  if (!open_) return;
  switch (event.type) {
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return RequestClose();
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      // The event's own size, since an application that knows its surface better pushes these too.
      size_ = Size{static_cast<uint32_t>(std::max(event.window.data1, 0)),
                   static_cast<uint32_t>(std::max(event.window.data2, 0))};
      listeners_.ForEach([](WindowListener& listener) { listener.OnResize(); });
      return RequestPaint();
    case SDL_EVENT_WINDOW_SHOWN:
    case SDL_EVENT_WINDOW_RESTORED:
    case SDL_EVENT_WINDOW_EXPOSED:
      return RequestPaint();
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      ReadDpi();
      return listeners_.ForEach([](WindowListener& listener) { listener.OnDpiChanged(); });
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      focused_ = event.type == SDL_EVENT_WINDOW_FOCUS_GAINED;
      // Releases go out before the focus change is announced, so listeners hear of it with nothing
      // held.
      if (!focused_) ReleaseHeldInput();
      return listeners_.ForEach(
          [&](WindowListener& listener) { listener.OnFocusChanged(focused_); });
    default:
      return HandleInputEvent(event);
  }
}

void Window::Update() {
  // A closed window frees the pointer even if capture is still wanted. SDL is called only when the
  // outcome changes.
  if (const bool capture = mouse_capture_wanted_ && open_; capture != mouse_captured_) {
    mouse_captured_ = capture;
    SDL_SetWindowRelativeMouseMode(sdl_window_, capture);
  }
  // Comes before the paint, so that a closed window is not painted.
  if (!open_) SetPresenter(nullptr);
  PaintIfDue();
}

void Window::PaintIfDue() {
  // The loop waits in whole milliseconds, so less than one early is on time.
  const auto now = SteadyClock::now();
  const bool animation_due = next_paint_ && *next_paint_ - now < std::chrono::milliseconds(1);
  // The exchange stands first so that it runs even when an animation is due; otherwise the flag
  // would survive and cause a second paint.
  if (!paint_requested_.exchange(false) && !animation_due) return;
  // Cleared before painting, because the paint may set a new time, which has to survive.
  next_paint_.reset();
  last_paint_ = now;
  // Loaded once, so that width and height belong to the same resize.
  const Size size = size_;
  const bool seen = !(SDL_GetWindowFlags(sdl_window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
  // The request is dropped here, not kept: being shown, restored or resized asks for a new one.
  if (!presenter_ || !seen || size.width == 0 || size.height == 0) return;
  // A false result is tried again a refresh later, not at once, which would keep the loop
  // spinning.
  if (!presenter_->PaintAndPresent(size.width, size.height)) RequestPaintAtNextRefresh();
}

void Window::ReadDpi() {
  const float scale = SDL_GetWindowDisplayScale(sdl_window_);
  // A scale of 1.5 gives 144. SDL returns 0 on failure, which falls back to 96.
  dpi_ = scale > 0 ? static_cast<uint32_t>(std::lround(scale * kBaseDpi)) : kBaseDpi;
}

}  // namespace qor::ui
