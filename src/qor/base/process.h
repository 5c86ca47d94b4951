// Child processes, started without a shell. A child inherits no descriptor above standard error.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/base/unique_fd.h"

namespace qor {

struct ProcessOptions {
  // The first names the program, which is looked up in PATH when it has no slash.
  std::vector<std::string> arguments;
  // The file to run, when it is not the first argument.
  std::string program;
  // "NAME=value" texts; this process's own when unset.
  std::optional<std::vector<std::string>> environment;
  // The working folder; this process's own when empty.
  std::string folder;
  // Standard output goes to ChildProcess::Read.
  bool capture_output = false;
  // Standard error goes where standard output goes.
  bool merge_errors = false;
  bool discard_errors = false;
  bool new_session = false;
};

// A running child, which is killed when its owner goes without having waited or detached.
class ChildProcess {
 public:
  // Empty, with the reason in `errno`, when the program cannot be started.
  static std::optional<ChildProcess> Start(const ProcessOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Waits for captured output; 0 at its end.
  size_t Read(std::span<uint8_t> buffer);
  std::string ReadAll();
  void Signal(int signal);
  // The exit code, or 128 plus the number of the signal that ended the child.
  int Wait();
  // After Wait: whether a signal ended the child.
  bool signalled() const { return signalled_; }
  // Lets the child run on by itself; it is reaped when it ends.
  void Detach();

 private:
  ChildProcess(pid_t pid, UniqueFd output) : pid_(pid), output_(std::move(output)) {}

  pid_t pid_;
  UniqueFd output_;
  bool signalled_ = false;
};

struct ProcessResult {
  int exit_code;
  std::string output;
};

// Runs the child to its end and collects its standard output. Empty when it cannot be started.
std::optional<ProcessResult> RunProcess(ProcessOptions options);

// Starts the child and does not wait for it.
bool StartDetached(const ProcessOptions& options);

// This process's own file; empty when the system does not tell.
std::string OwnExecutable();
// The arguments that this process was started with, without the program's name.
std::vector<std::string> OwnArguments();

}  // namespace qor
