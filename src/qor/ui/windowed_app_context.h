#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "qor/ui/observer_list.h"

union SDL_Event;

namespace qor::ui {

class Window;

// The connection to the desktop and the message loop. The thread that creates it is the UI thread;
// operations belong to that thread unless they say otherwise. One at a time in a process.
class WindowedAppContext {
 public:
  // On a machine with no display the context works all the same, with windows that nobody sees.
  // Null, with the reason in the log, when even that fails.
  static std::unique_ptr<WindowedAppContext> Create();
  // Windows go first. Calls that are still pending are dropped.
  ~WindowedAppContext();

  bool has_display() const { return has_display_; }

  // These four are for any thread.
  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }
  // Runs `function` from the message loop, in the order of the calls and never inside an event
  // handler or a paint.
  void CallInUIThreadDeferred(std::function<void()> function);
  void RequestQuit();
  bool HasQuit() const { return quit_; }

  // Runs until `RequestQuit` or until the last open window closes. The desktop's request to quit,
  // SIGINT and SIGTERM close every window.
  void RunMainMessageLoop();
  // One turn of that loop: waits up to `timeout` for something to do, then handles events, pending
  // calls and paints.
  void RunOnce(std::chrono::milliseconds timeout);
  // Runs the calls that are pending now.
  void ExecutePendingFunctions();

 private:
  friend class Window;

  WindowedAppContext() = default;
  // Ends the loop's wait. Any thread.
  void Wake();
  void Dispatch(const SDL_Event& event);
  void QuitIfNoWindowIsOpen();

  const std::thread::id ui_thread_ = std::this_thread::get_id();
  bool has_display_ = false;
  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_posted_ = false;
  std::atomic<bool> quit_ = false;
  std::mutex pending_mutex_;
  std::deque<std::function<void()>> pending_;
  ObserverList<Window> windows_;
};

}  // namespace qor::ui
