/*
 * Chooses the program to start, gives it this process's own arguments and an adjusted copy of the
 * environment, and detaches the child once it runs. The copy is taken at the start, so a variable
 * set later does not reach the new process.
 */
#include "varnok/update/restart.h"

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "qor/logging/log_output.h"

namespace varnok::update {
namespace {

constexpr char kRestartWith[] = "VN_RESTART_WITH";
constexpr char kAppImage[] = "APPIMAGE";

std::string ProgramToStart() {
  // An empty variable is passed over like one that is not set.
  for (const char* variable : {kRestartWith, kAppImage}) {
    if (const auto program = qor::GetNonEmptyEnv(variable)) return *program;
  }
  return qor::OwnExecutable();
}

std::optional<qor::ChildProcess> SpawnSelf(const std::string& program) {
  qor::ProcessOptions options{.arguments = qor::OwnArguments()};
  options.arguments.insert(options.arguments.begin(), program);
  // It is a path, not a name to look up.
  options.program = qor::Contains(program, "/") ? program : "./" + program;
  // The library path points into this AppImage's mount, which ends with this process.
  const bool own_libraries = qor::GetEnv(kAppImage) || qor::GetEnv(kRestartWith);
  // The log variable is left out of the copy in both cases, so that the entry added below is the
  // only one of that name.
  options.environment = qor::SnapshotEnv(
      own_libraries ? std::vector<std::string>{"LD_LIBRARY_PATH", qor::kContinueLogVariable}
                    : std::vector<std::string>{qor::kContinueLogVariable});
  options.environment->push_back(std::string(qor::kContinueLogVariable) + "=1");
  return qor::ChildProcess::Start(options);
}

}  // namespace

bool RestartSelf() {
  const std::string program = ProgramToStart();
  if (program.empty()) return false;
  std::optional<qor::ChildProcess> child = SpawnSelf(program);
  // Nothing has changed for this process yet, so the caller can carry on after false.
  if (!child) {
    QOR_LOG_WARN("VN restart: could not start {} again", program);
    return false;
  }
  QOR_LOG_INFO("VN restart: started again (PID {}, {})", child->pid(), program);
  child->Detach();
  return true;
}

}  // namespace varnok::update
