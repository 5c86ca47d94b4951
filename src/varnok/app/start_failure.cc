/*
 * Builds one message from the reason, the optional detail and the log's path, and shows it on the
 * error stream or in a box, depending on whether the window is to stay hidden.
 */
#include "varnok/app/start_failure.h"

#include <fmt/core.h>

#include "qor/base/process.h"
#include "qor/logging/log_output.h"
#include "qor/ui/flags.h"
#include "qor/ui/message_box.h"
#include "varnok/app/info/version.h"

namespace varnok {

void ShowStartFailure(const qor::SelfQuit& quit) {
  const std::filesystem::path log = qor::LogFilePath();
  std::string message = fmt::format("{} could not start: {}.", kProductName, quit.reason);
  if (!quit.detail.empty()) message += "\n\n" + quit.detail;
  if (!log.empty()) message += "\n\nThe log has more: " + log.native();

  if (FLAGS_window_start.Is("hidden")) {
    fmt::print(stderr, "{}\n", message);
    return;
  }
  std::vector<std::string> buttons{"Close"};
  // The offer goes in front, so answer 0 means opening the folder. Without a log, 0 is "Close",
  // which is why `log` is tested again below.
  if (!log.empty()) buttons.insert(buttons.begin(), "Open the log folder");
  // The box waits for the player, who may read the log meanwhile, so its last lines must be on
  // disk first.
  qor::FlushLog();
  const auto answer =
      qor::ui::ShowMessageBox(qor::ui::MessageBoxType::kError, kProductName, message, buttons);
  if (!log.empty() && answer == 0u) qor::StartDetached({{"xdg-open", log.parent_path()}});
}

}  // namespace varnok
