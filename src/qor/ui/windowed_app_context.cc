/*
 * Keeps SDL video running and drives the UI thread's loop. Each turn waits for an SDL event, hands
 * what has queued up to the windows, runs deferred functions and then updates the windows. Other
 * threads reach the loop through a locked queue and an atomic quit flag, then push a wake event to
 * cut its wait short.
 */
#include "qor/ui/windowed_app_context.h"

#include <SDL3/SDL.h>

#include "qor/logging/log.h"
#include "qor/ui/display.h"
#include "qor/ui/window.h"

namespace qor::ui {
namespace {

constexpr const char* kNoDisplayDriver = "dummy";
constexpr std::chrono::milliseconds kIdleWait{500};

bool StartVideo() {
  // Otherwise SDL would send its own quit event when the last window closes;
  // `QuitIfNoWindowIsOpen` decides that here.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The click that gives the window the focus also counts as a click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO)) return true;
  QOR_LOG_INFO("No display ({}); going on without one", SDL_GetError());
  // The override priority beats a driver named in the environment; the reset below lets a later
  // start choose again.
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, kNoDisplayDriver, SDL_HINT_OVERRIDE);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  return started;
}

}  // namespace

std::unique_ptr<WindowedAppContext> WindowedAppContext::Create() {
  if (!StartVideo()) {
    QOR_LOG_ERROR("The window system could not be started: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<WindowedAppContext> context(new WindowedAppContext);
  const std::string driver = GetVideoDriverName();
  context->has_display_ = driver != kNoDisplayDriver && driver != "offscreen";
  context->wake_event_ = SDL_RegisterEvents(1);
  return context;
}

WindowedAppContext::~WindowedAppContext() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  {
    std::lock_guard lock(pending_mutex_);
    pending_.push_back(std::move(function));
  }
  // Queued first: a wake sent earlier could be used up by a turn that finds nothing to run.
  Wake();
}

void WindowedAppContext::RequestQuit() {
  quit_ = true;
  Wake();
}

void WindowedAppContext::RunMainMessageLoop() {
  while (!quit_) RunOnce(kIdleWait);
}

void WindowedAppContext::RunOnce(std::chrono::milliseconds timeout) {
  windows_.ForEach([&](Window& window) { timeout = window.LimitWait(timeout); });
  SDL_Event event;
  bool has_event = SDL_WaitEventTimeout(&event, static_cast<int32_t>(timeout.count()));
  for (; has_event; has_event = SDL_PollEvent(&event)) Dispatch(event);
  // Cleared before the work is looked at, so that what is asked for from now on wakes the next
  // turn.
  wake_posted_ = false;
  ExecutePendingFunctions();
  windows_.ForEach([](Window& window) { window.Update(); });
}

void WindowedAppContext::ExecutePendingFunctions() {
  // Calls that these calls defer wait for the next turn, so that events are never starved.
  std::unique_lock lock(pending_mutex_);
  // The emptiness test covers a function that calls `ExecutePendingFunctions` itself: with three
  // pending, the first would run the other two while this count still stands at 2.
  for (size_t count = pending_.size(); count > 0 && !pending_.empty(); --count) {
    std::function<void()> function = std::move(pending_.front());
    pending_.pop_front();
    // The mutex is not recursive, so the function must run, and its captures must die, unlocked:
    // either may defer another call.
    lock.unlock();
    function();
    function = nullptr;
    lock.lock();
  }
}

void WindowedAppContext::Wake() {
  // Only the first caller since the flag was cleared pushes an event.
  if (wake_posted_.exchange(true)) return;
  SDL_Event event{.type = wake_event_};
  SDL_PushEvent(&event);
}

void WindowedAppContext::Dispatch(const SDL_Event& event) {
  if (event.type == SDL_EVENT_QUIT) {
    windows_.ForEach([](Window& window) { window.RequestClose(); });
    RequestQuit();
  } else if (SDL_Window* target = SDL_GetWindowFromEvent(&event)) {
    windows_.ForEach([&](Window& window) {
      if (window.sdl_window() == target) window.HandleEvent(event);
    });
  }
}

void WindowedAppContext::QuitIfNoWindowIsOpen() {
  bool any_open = false;
  windows_.ForEach([&](Window& window) { any_open |= window.is_open(); });
  // No registered window at all also counts as none open.
  if (!any_open) RequestQuit();
}

}  // namespace qor::ui
