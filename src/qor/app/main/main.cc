/*
 * Starts the program: flags from the command line and the environment come first, then the window
 * system, then the application and its message loop. OnDestroy runs even when OnInitialize failed,
 * and it may end the process itself.
 */
#include <fmt/core.h>

#include "qor/app/float_guard.h"
#include "qor/app/qor_app.h"
#include "qor/cvar/sources.h"
#include "qor/logging/log.h"
#include "qor/ui/windowed_app_context.h"

int main(int argc, char** argv) {
  qor::cvar::CommandLine command_line = qor::cvar::ApplyCommandLine({argv + 1, argv + argc});
  if (command_line.help) {
    fmt::print("Usage: {} [--flag=value]...\n{}", argv[0], qor::cvar::HelpText());
    return 0;
  }
  for (const std::string& problem : command_line.problems) QOR_LOG_WARN("{}", problem);
  for (const std::string& problem : qor::cvar::ApplyEnvironment()) QOR_LOG_WARN("{}", problem);
  qor::InstallFloatExceptionGuard();

  const auto context = qor::ui::WindowedAppContext::Create();
  if (!context) return 1;
  const std::unique_ptr<qor::QorApp> app = qor::ui::GetWindowedAppCreator()(*context);
  app->set_positional_arguments(std::move(command_line.positional));
  app->set_unknown_command_line_flags(std::move(command_line.unknown));
  if (app->OnInitialize()) context->RunMainMessageLoop();
  // Functions queued by the application capture it, so they run while it is still whole.
  context->ExecutePendingFunctions();
  app->OnDestroy();
  return app->quit().exit_code;
}
