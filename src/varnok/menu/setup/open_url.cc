/*
 * Logs the link, then starts xdg-open with it as one argument in a session of its own, unless the
 * link is empty or VN_DEV_NO_OPEN is on.
 */
#include "qor/base/process.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::menu {

void OpenUrl(std::string_view link) {
  QOR_LOG_INFO("VN launcher: opening {}", link);
  if (link.empty() || EnvSwitchOn("VN_DEV_NO_OPEN")) return;
  qor::StartDetached({.arguments = {"xdg-open", std::string(link)}, .new_session = true});
}

}  // namespace varnok::menu
