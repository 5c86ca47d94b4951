// The runtime, which serves its mount, ended by a signal that no program catches while its server
// answers a request of a process of the run, which then waits for an answer that cannot come: the
// start of AppRun from the mount, and a read of the program's from it. Only the runtime may hold
// the FUSE device, so that the kernel ends the mount's connection as the runtime ends, what waited
// gets an error, and within seconds nothing of the run is left: no process, no mount and no FUSE
// connection.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <set>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/app_image.h"
#include "tests/support/program/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

// Reads a file of its own from the mount without the page cache, so that every read reaches the
// runtime, until it is ended.
constexpr char kAppRun[] = R"(#!/bin/sh
echo ready
while :; do dd if="$APPDIR/data" of=/dev/null bs=4096 count=1 iflag=direct 2>/dev/null; done
)";

constexpr char kConnections[] = "/sys/fs/fuse/connections";

struct Ending {
  const char* name;
  int signal;
  // Whether the runtime stops in its answer to the start of AppRun, else in one to a read.
  bool while_starting;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

const Ending kEndings[] = {
    {"KilledWhileAppRunStarts", SIGKILL, true},
    {"CrashedWhileAppRunStarts", SIGSEGV, true},
    {"KilledWhileTheProgramReads", SIGKILL, false},
    {"CrashedWhileTheProgramReads", SIGSEGV, false},
};

// The files of /proc tell no size, so they are read to their end; empty once the process has
// gone, even while it is read.
std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  std::array<char, 4096> chunk;
  for (ssize_t got; (got = read(fd, chunk.data(), chunk.size())) > 0;)
    text.append(chunk.data(), got);
  close(fd);
  return text;
}

std::optional<pid_t> ParentOf(pid_t process) {
  const std::string stat = ReadProcFile(fmt::format("/proc/{}/stat", process));
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  const std::string after_name = stat.substr(end + 2);
  const std::vector<std::string_view> fields = qor::Split(after_name, ' ');
  if (fields.size() < 2) return std::nullopt;
  return qor::ParseInteger<pid_t>(fields[1]);
}

// `root` and every process that descends from it.
std::set<pid_t> ProcessTree(pid_t root) {
  std::map<pid_t, pid_t> parents;
  DIR* processes = opendir("/proc");
  while (const dirent* entry = processes != nullptr ? readdir(processes) : nullptr) {
    const std::optional<pid_t> pid = qor::ParseInteger<pid_t>(entry->d_name);
    if (!pid) continue;
    if (const std::optional<pid_t> parent = ParentOf(*pid)) parents[*pid] = *parent;
  }
  if (processes != nullptr) closedir(processes);
  std::set<pid_t> tree = {root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (tree.contains(parent) && tree.insert(pid).second) grew = true;
    }
  }
  return tree;
}

bool HoldsFuseDevice(pid_t process) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator(fmt::format("/proc/{}/fd", process), error)) {
    if (fs::read_symlink(fd.path(), error) == "/dev/fuse") return true;
  }
  return false;
}

char StateOf(pid_t process) {
  const std::string stat = ReadProcFile(fmt::format("/proc/{}/stat", process));
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

class ServerEnd : public testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    const test::TempDir app_dir;
    fs::permissions(app_dir.Write("AppRun", kAppRun), fs::perms(0755));
    app_dir.Write("data", std::string(64 * 1024, 'd'));
    ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_), "");
    if (!test::CanMount(app_image_)) GTEST_SKIP() << "FUSE cannot be used here";
  }

  std::optional<qor::ChildProcess> Start() const {
    std::vector<std::string> environment = {"TMPDIR=" + temporary_.path().native(),
                                            "PATH=/usr/bin:/bin", "LD_PRELOAD=" VN_STOP_SERVING};
    if (!GetParam().while_starting) environment.push_back("VN_STOP_ONCE=" + trigger_.native());
    return qor::ChildProcess::Start({.arguments = {app_image_},
                                     .environment = environment,
                                     .capture_output = true,
                                     .merge_errors = true,
                                     .new_session = true});
  }

  // The mount's line in the mount table, empty once there is none.
  std::string MountLine() const {
    const std::string mounts = ReadProcFile("/proc/self/mountinfo");
    for (const std::string_view line : qor::SplitLines(mounts)) {
      if (qor::Contains(line, " " + temporary_.path().native() + "/")) return std::string(line);
    }
    return "";
  }

  // The folder of the mount's connection in the FUSE control file system: the minor number of the
  // mount's device. Empty where that file system is not mounted.
  static fs::path ConnectionOf(const std::string& mount_line) {
    const std::string mounts = ReadProcFile("/proc/self/mounts");
    if (!qor::Contains(mounts, std::string(" ") + kConnections + " ")) return {};
    const std::vector<std::string_view> fields = qor::Split(mount_line, ' ');
    if (fields.size() < 3) return {};
    const size_t colon = fields[2].find(':');
    return fs::path(kConnections) / std::string(fields[2].substr(colon + 1));
  }

  // Lets the runtime stop in its answer to a request of a process of the run, which then waits
  // for it, at the moment that the case asks for.
  bool StopWithAWaiter(qor::ChildProcess& runtime) {
    if (!GetParam().while_starting) {
      std::array<uint8_t, 6> ready{};
      EXPECT_EQ(runtime.Read(ready), ready.size());
      std::ofstream(trigger_) << "";
    }
    return test::WaitUntil([&] { return StateOf(runtime.pid()) == 'T'; });
  }

  // Each process of the run, its state and where it waits in the kernel.
  static std::string Describe(const std::set<pid_t>& run) {
    std::string described;
    for (const pid_t pid : run) {
      described += fmt::format(" {} {} {};", pid, StateOf(pid),
                               ReadProcFile(fmt::format("/proc/{}/wchan", pid)));
    }
    return described;
  }

  // Lets the kernel end a connection that is left, so that a failed case leaves the machine as it
  // found it.
  static void Abort(const fs::path& connection) {
    if (!connection.empty() && fs::exists(connection)) std::ofstream(connection / "abort") << "1";
  }

  const test::TempDir temporary_;
  const test::TempDir folder_;
  const fs::path app_image_ = folder_ / "Reader.AppImage";
  // Once it exists, the runtime stops in its next answer.
  const fs::path trigger_ = folder_ / "stop";
};

TEST_P(ServerEnd, OnlyTheServerHoldsTheDeviceAndNothingOfTheRunIsLeft) {
  std::optional<qor::ChildProcess> runtime = Start();
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(StopWithAWaiter(*runtime)) << Describe(ProcessTree(runtime->pid()));
  const std::string mount = MountLine();
  ASSERT_NE(mount, "");
  const fs::path connection = ConnectionOf(mount);
  const std::set<pid_t> run = ProcessTree(runtime->pid());
  // The runtime, its keeper, and the child that starts AppRun or AppRun and its reader.
  EXPECT_GE(run.size(), 3u) << Describe(run);
  for (const pid_t pid : run) {
    EXPECT_EQ(HoldsFuseDevice(pid), pid == runtime->pid()) << "process " << pid;
  }

  runtime->Signal(GetParam().signal);
  runtime->Signal(SIGCONT);
  EXPECT_EQ(runtime->Wait(), 128 + GetParam().signal);
  const auto run_left = [&] {
    return std::ranges::count_if(run, [](pid_t pid) { return !test::HasEnded(pid); });
  };
  const bool ended = test::WaitUntil(
      [&] {
        return run_left() == 0 && MountLine().empty() &&
               (connection.empty() || !fs::exists(connection));
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(ended) << run_left() << " processes left:" << Describe(run)
                     << " mount: " << MountLine() << "; connection " << connection
                     << (fs::exists(connection) ? " left" : " gone");
  if (!ended) {
    Abort(connection);
    EXPECT_TRUE(test::WaitUntil([&] { return run_left() == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, ServerEnd, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) {
                           return info.param.name;
                         });

}  // namespace
