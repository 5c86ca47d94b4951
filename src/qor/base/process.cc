#include "qor/base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <thread>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"

namespace qor {
namespace {

constexpr pid_t kNoChild = 0;

std::vector<char*> PointerList(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The descriptors and signal state that the child starts with.
struct SpawnSetup {
  SpawnSetup(const ProcessOptions& options, const UniqueFd& output) {
    posix_spawn_file_actions_init(&actions);
    if (output) posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO);
    if (options.merge_errors) {
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (options.discard_errors) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!options.folder.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | (options.new_session ? POSIX_SPAWN_SETSID : 0));
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

std::optional<int> WaitFor(pid_t pid) {
  int status = 0;
  if (pid == kNoChild || TEMP_FAILURE_RETRY(waitpid(pid, &status, 0)) != pid) return std::nullopt;
  return status;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const ProcessOptions& options) {
  UniqueFd read_end, write_end;
  if (options.capture_output) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    read_end = UniqueFd(ends[0]);
    write_end = UniqueFd(ends[1]);
  }
  const SpawnSetup setup(options, write_end);
  const auto environment = options.environment ? *options.environment : SnapshotEnv();
  const std::string& program = options.program.empty() ? options.arguments.at(0) : options.program;
  pid_t pid;
  if (const int error =
          posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                       PointerList(options.arguments).data(), PointerList(environment).data())) {
    errno = error;
    return std::nullopt;
  }
  return ChildProcess(pid, std::move(read_end));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, kNoChild)), output_(std::move(other.output_)) {}

ChildProcess::~ChildProcess() {
  Signal(SIGKILL);
  Wait();
}

size_t ChildProcess::Read(std::span<uint8_t> buffer) {
  const ssize_t count = TEMP_FAILURE_RETRY(read(output_.get(), buffer.data(), buffer.size()));
  return count > 0 ? count : 0;
}

std::string ChildProcess::ReadAll() {
  std::string output;
  std::array<uint8_t, 16384> buffer;
  while (const size_t count = Read(buffer)) output += AsText({buffer.data(), count});
  return output;
}

void ChildProcess::Signal(int signal) {
  if (pid_ != kNoChild) kill(pid_, signal);
}

int ChildProcess::Wait() {
  const std::optional<int> status = WaitFor(std::exchange(pid_, kNoChild));
  if (!status) return -1;
  signalled_ = WIFSIGNALED(*status);
  return signalled_ ? 128 + WTERMSIG(*status) : WEXITSTATUS(*status);
}

void ChildProcess::Detach() { std::thread(WaitFor, std::exchange(pid_, kNoChild)).detach(); }

std::optional<ProcessResult> RunProcess(ProcessOptions options) {
  options.capture_output = true;
  std::optional<ChildProcess> child = ChildProcess::Start(options);
  if (!child) return std::nullopt;
  std::string output = child->ReadAll();
  return ProcessResult{child->Wait(), std::move(output)};
}

bool StartDetached(const ProcessOptions& options) {
  std::optional<ChildProcess> child = ChildProcess::Start(options);
  if (child) child->Detach();
  return child.has_value();
}

std::string OwnExecutable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::vector<std::string> OwnArguments() {
  const std::string line = ReadTextFile("/proc/self/cmdline").value_or("");
  // Each argument ends in a zero byte, so the last field is no argument.
  const std::vector<std::string_view> fields = Split(line, '\0');
  if (fields.size() < 2) return {};
  return {fields.begin() + 1, fields.end() - 1};
}

}  // namespace qor
