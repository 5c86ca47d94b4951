/*
 * Listens for R in the window and appends a numbered line with the local time to the file named by
 * the environment. Without a window or a path, no listener is added.
 */
#include "varnok/overlay/playtest_mark.h"

#include <fmt/chrono.h>

#include <mutex>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "qor/ui/window.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

constexpr int kListenerOrder = 999;

class MarkListener final : public qor::ui::WindowInputListener {
 public:
  explicit MarkListener(std::string path) : path_(std::move(path)) {}

  void OnKeyDown(qor::ui::KeyEvent& event) override {
    // Holding the key down makes one mark, not a row of them.
    if (event.key != qor::ui::VirtualKey::kR || event.repeat) return;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::system_clock::now();
    const std::string line = fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03}  mark {}\n",
                                         fmt::localtime(std::chrono::system_clock::to_time_t(now)),
                                         now.time_since_epoch() / 1ms % 1000, ++count_);
    QOR_LOG_INFO("VN mark {}", count_);
    // The file is opened for each mark, so a failure loses that line alone; the log still has the
    // mark and the count goes on.
    if (const auto file = qor::filesystem::OpenFile(path_, "a"))
      std::fputs(line.c_str(), file.get());
  }

 private:
  const std::string path_;
  // Guards the count and the file's appends.
  std::mutex mutex_;
  int count_ = 0;
};

}  // namespace

void InstallPlaytestMark(qor::ui::Window* window) {
  const std::optional<std::string> path = qor::GetNonEmptyEnv("VN_MARK_FILE");
  if (!window || !path) return;
  // Static, because the window is handed a pointer to it that has to outlive this call.
  static MarkListener listener(*path);
  window->AddInputListener(&listener, kListenerOrder);
  QOR_LOG_INFO("VN play test marks: R writes to {}", *path);
}

}  // namespace varnok
