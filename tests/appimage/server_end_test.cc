// The runtime, which serves its mount, ended by a signal that no program catches while its server
// answers a request of a process of the run, which then waits for an answer that cannot come: the
// start of AppRun from the mount, and a read of the program's from it. Only the runtime may hold
// the FUSE device, so that the kernel ends the mount's connection as the runtime ends, what waited
// gets an error, and within seconds nothing of the run is left: no process, no mount and no FUSE
// connection. Started by the superuser, who mounts the image himself, and by a user without
// rights, for whom the set-user-ID helper mounts it and the keeper unmounts it.
//
// And the runtime killed while its server holds back its answer to a read of a large program,
// whose pages the filling of the kernel's cache asks for meanwhile: nothing of the runtime's may
// wait for those pages, which only the answer or the connection's end releases.
//
// Each case has a mount table of its own, so that what it mounts there leaves the machine's as it
// was: the FUSE control file system, which tells whether a connection is left, and, for the user's
// run, a FUSE device that everyone may open, as a desktop's is.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/appimage/folder_of_length.h"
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
constexpr char kFuseDevice[] = "/dev/fuse";
constexpr char kDamaged[] = "cannot start: the AppImage is damaged: download it again";

struct Ending {
  const char* name;
  int signal;
  // Whether the runtime stops in its answer to the start of AppRun, else in one to a read.
  bool while_starting;
};

const Ending kEndings[] = {
    {"KilledWhileAppRunStarts", SIGKILL, true},
    {"CrashedWhileAppRunStarts", SIGSEGV, true},
    {"KilledWhileTheProgramReads", SIGKILL, false},
    {"CrashedWhileTheProgramReads", SIGSEGV, false},
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

// Who starts the AppImage: the superuser, or a user without rights.
enum class Starter { kSuperuser, kUser };

using Case = std::tuple<Ending, Starter>;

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

// Of a process, or of a thread as /proc/PID/task/TID.
char StateOf(const std::string& proc_folder) {
  const std::string stat = ReadProcFile(proc_folder + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

char StateOf(pid_t process) { return StateOf(fmt::format("/proc/{}", process)); }

// The folders in /proc of the process's threads; none once it has gone.
std::vector<std::string> ThreadsOf(pid_t process) {
  std::vector<std::string> threads;
  std::error_code error;
  const std::string tasks = fmt::format("/proc/{}/task", process);
  for (const auto& task : fs::directory_iterator(tasks, error)) threads.push_back(task.path());
  return threads;
}

// Its threads that have not ended: a process whose first thread has ended is a zombie, even while
// others still run, and cannot be waited for until they end too.
size_t ThreadsLeft(pid_t process) {
  return std::ranges::count_if(ThreadsOf(process), [](const std::string& thread) {
    const char state = StateOf(thread);
    return state != 'Z' && state != 'X' && state != '?';
  });
}

// The mount table of the case's own, and what the case mounts in it, which goes with it.
class PrivateMounts {
 public:
  PrivateMounts() = default;
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;
  ~PrivateMounts() {
    for (auto mounted = mounted_.rbegin(); mounted != mounted_.rend(); ++mounted) {
      umount2(mounted->c_str(), MNT_DETACH);
    }
  }

  // Why the case may not have a mount table of its own: empty once it has. What it mounts there
  // reaches no other mount table.
  std::string Enter() {
    if (unshare(CLONE_NEWNS) != 0) return Failure("a mount table of its own");
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Failure("its mounts kept from the machine's");
    }
    entered_ = true;
    return "";
  }

  // Why the FUSE control file system cannot be read: empty once it is mounted.
  std::string MountConnections() {
    if (qor::Contains(ReadProcFile("/proc/self/mounts"), std::string(" ") + kConnections + " ")) {
      return "";
    }
    if (!entered_)
      return "the FUSE control file system is not mounted and cannot be without rights";
    if (mount("fusectl", kConnections, "fusectl", 0, nullptr) != 0) {
      return Failure("the FUSE control file system");
    }
    mounted_.push_back(kConnections);
    return "";
  }

  // Puts a FUSE device that everyone may open over the machine's, in a file system of memory in
  // `folder`. Why it could not: empty once it has.
  std::string OpenFuseToAll(const fs::path& folder) {
    if (!entered_) return "without a mount table of its own";
    if (mount("none", folder.c_str(), "tmpfs", MS_NOSUID, "mode=0755") != 0) {
      return Failure("a file system of memory");
    }
    mounted_.push_back(folder);
    const fs::path device = folder / "fuse";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(10, 229)) != 0 ||
        chmod(device.c_str(), 0666) != 0) {
      return Failure("a FUSE device");
    }
    if (mount(device.c_str(), kFuseDevice, nullptr, MS_BIND, nullptr) != 0) {
      return Failure("its FUSE device over the machine's");
    }
    mounted_.push_back(kFuseDevice);
    return "";
  }

 private:
  static std::string Failure(std::string_view what) {
    return fmt::format("the case may not have {}: {}", what, strerror(errno));
  }

  bool entered_ = false;
  std::vector<fs::path> mounted_;
};

// The mount's connection in the FUSE control file system, held open from the moment it is found,
// so that a later connection that the kernel gives the same number is never taken for it.
class Connection {
 public:
  Connection() = default;
  // The folder of the connection is named by the minor number of the mount's device.
  explicit Connection(const std::string& mount_line) {
    const std::vector<std::string_view> fields = qor::Split(mount_line, ' ');
    if (fields.size() < 3) return;
    const size_t colon = fields[2].find(':');
    folder_ = fs::path(kConnections) / std::string(fields[2].substr(colon + 1));
    waiting_ = qor::UniqueFd(open((folder_ / "waiting").c_str(), O_RDONLY | O_CLOEXEC));
    abort_ = qor::UniqueFd(open((folder_ / "abort").c_str(), O_WRONLY | O_CLOEXEC));
  }

  bool found() const { return waiting_.get() >= 0; }
  const fs::path& folder() const { return folder_; }

  // Its files read nothing once the kernel has ended it.
  bool Left() const {
    std::array<char, 32> waiting;
    return found() && pread(waiting_.get(), waiting.data(), waiting.size(), 0) > 0;
  }

  // Lets the kernel end a connection that is left, so that a failed case leaves the machine as it
  // found it.
  void Abort() const {
    if (abort_.get() >= 0) {
      EXPECT_EQ(write(abort_.get(), "1", 1), 1);
    }
  }

 private:
  fs::path folder_;
  qor::UniqueFd waiting_, abort_;
};

// Ends the connection as the case ends, where it is left, so that a runtime whose threads wait for
// it for good can be waited for, and a failed case leaves the machine as it found it. A connection
// that has ended takes the abort as nothing.
struct AbortLeftConnection {
  const Connection& connection;
  ~AbortLeftConnection() { connection.Abort(); }
};

// A user without rights, who owns `folders`. Empty where there is none.
std::optional<passwd> UserWithoutRights() {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  return *nobody;
}

// An AppImage started in a mount table of the case's own, by the superuser or by a user without
// rights, as the case asks.
class PrivateRun : public testing::Test {
 protected:
  // The AppImage of a folder that holds `app_run` and 64 KiB in the file `data`, and, when
  // `program_size` is not 0, a program of that size in `usr/lib/libgame.so`, stored as the release
  // stores its programs.
  void MakeImage(std::string_view app_run, size_t program_size = 0) {
    const test::TempDir app_dir;
    fs::permissions(app_dir.Write("AppRun", app_run), fs::perms(0755));
    app_dir.Write("data", std::string(64 * 1024, 'd'));
    std::vector<std::string> options;
    if (program_size > 0) {
      std::string program(program_size, '\0');
      for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 131 / 7);
      program.replace(0, 4, "\177ELF");
      app_dir.Write("usr/lib/libgame.so", program);
      options = {"-comp", "lz4", "-Xhc", "-noD", "-noF"};
    }
    ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_, options), "");
  }

  // Gives the case its mount table, with the FUSE control file system in it, and, for a user's
  // run, a FUSE device that the user may open and folders that the user owns. Only a case without
  // rights may go without either, and then says so.
  void Prepare(Starter starter) {
    const std::string entered = mounts_.Enter();
    const bool superuser = getuid() == 0;
    if (superuser) {
      ASSERT_EQ(entered, "");
    }
    connections_unread_ = mounts_.MountConnections();
    if (superuser) {
      ASSERT_EQ(connections_unread_, "");
    }
    if (!connections_unread_.empty()) {
      std::cout << "No FUSE connection is checked: " << connections_unread_ << "\n";
    }
    if (starter == Starter::kSuperuser) {
      if (!superuser) GTEST_SKIP() << "the case is the superuser's";
      return;
    }
    if (!superuser) {
      // Already a user without rights, who needs the machine's device open to all.
      if (access(kFuseDevice, R_OK | W_OK) != 0)
        GTEST_SKIP() << "the FUSE device is not open to all";
      return;
    }
    ASSERT_EQ(mounts_.OpenFuseToAll(device_folder_.path()), "");
    const std::optional<passwd> user = UserWithoutRights();
    ASSERT_TRUE(user) << "no user without rights";
    uid_ = user->pw_uid;
    user_ = fmt::format("--reuid={}", user->pw_uid);
    group_ = fmt::format("--regid={}", user->pw_gid);
    ASSERT_EQ(chown(temporary_.path().c_str(), user->pw_uid, user->pw_gid), 0);
    fs::permissions(folder_.path(), fs::perms(0755));
  }

  // The image of MakeImage, and the case prepared for `starter` where FUSE can be used.
  void PrepareMounted(std::string_view app_run, size_t program_size, Starter starter) {
    ASSERT_NO_FATAL_FAILURE(MakeImage(app_run, program_size));
    if (!test::CanMount()) GTEST_SKIP() << "FUSE cannot be used here";
    ASSERT_NO_FATAL_FAILURE(Prepare(starter));
  }

  // Options that start the AppImage with `extra` in its environment beside the case's own, and
  // `temporary`, when not empty, as its temporary folder in place of the case's. For a user's run,
  // only the AppImage sees `extra`, which names what the case preloads into it.
  qor::ProcessOptions StartOptions(const std::vector<std::string>& extra,
                                   const fs::path& temporary = {}) const {
    std::vector<std::string> environment = {
        "TMPDIR=" + (temporary.empty() ? temporary_.path() : temporary).native(),
        "PATH=/usr/bin:/bin"};
    std::vector<std::string> arguments;
    if (!user_.empty()) {
      arguments = {"setpriv", user_, group_, "--clear-groups", "--", "env"};
      arguments.insert(arguments.end(), extra.begin(), extra.end());
    } else {
      environment.insert(environment.end(), extra.begin(), extra.end());
    }
    arguments.push_back(app_image_);
    return {.arguments = std::move(arguments),
            .environment = std::move(environment),
            .capture_output = true,
            .merge_errors = true,
            .new_session = true};
  }

  // The line in the mount table of the mount in `temporary`, or in the case's temporary folder,
  // empty once there is none.
  std::string MountLine(const fs::path& temporary = {}) const {
    const std::string mounts = ReadProcFile("/proc/self/mountinfo");
    const std::string below = (temporary.empty() ? temporary_.path() : temporary).native() + "/";
    for (const std::string_view line : qor::SplitLines(mounts)) {
      if (qor::Contains(line, " " + below)) return std::string(line);
    }
    return "";
  }

  const test::TempDir temporary_;
  const test::TempDir folder_;
  const test::TempDir device_folder_;
  const fs::path app_image_ = folder_ / "Reader.AppImage";
  // Why no FUSE connection can be checked; empty when they can.
  std::string connections_unread_;
  // Who starts the AppImage, and setpriv's options for a user's run; empty for the superuser's.
  uid_t uid_ = getuid();
  std::string user_, group_;
  // Last, so that its mounts go first.
  PrivateMounts mounts_;
};

class ServerEnd : public PrivateRun, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeImage(kAppRun));
    if (!test::CanMount()) GTEST_SKIP() << "FUSE cannot be used here";
    ASSERT_NO_FATAL_FAILURE(Prepare(starter()));
  }

  const Ending& ending() const { return std::get<Ending>(GetParam()); }
  Starter starter() const { return std::get<Starter>(GetParam()); }

  std::optional<qor::ChildProcess> Start() const {
    std::vector<std::string> extra = {"LD_PRELOAD=" VN_STOP_SERVING};
    if (!ending().while_starting) extra.push_back("VN_STOP_ONCE=" + trigger_.native());
    return qor::ChildProcess::Start(StartOptions(extra));
  }

  // Lets the runtime stop in its answer to a request of a process of the run, which then waits
  // for it, at the moment that the case asks for.
  bool StopWithAWaiter(qor::ChildProcess& runtime) {
    if (!ending().while_starting) {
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

  // Once it exists, the runtime stops in its next answer.
  const fs::path trigger_ = folder_ / "stop";
};

TEST_P(ServerEnd, OnlyTheServerHoldsTheDeviceAndNothingOfTheRunIsLeft) {
  std::optional<qor::ChildProcess> runtime = Start();
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(StopWithAWaiter(*runtime)) << Describe(ProcessTree(runtime->pid()));
  const std::string mount = MountLine();
  ASSERT_NE(mount, "");
  // Mounted for whoever started it.
  EXPECT_THAT(mount, testing::HasSubstr(fmt::format("user_id={},", uid_)));
  const Connection connection = connections_unread_.empty() ? Connection(mount) : Connection();
  EXPECT_EQ(connection.found(), connections_unread_.empty()) << connection.folder();
  const std::set<pid_t> run = ProcessTree(runtime->pid());
  // The runtime, its keeper, and the child that starts AppRun or AppRun and its reader.
  EXPECT_GE(run.size(), 3u) << Describe(run);
  for (const pid_t pid : run) {
    EXPECT_EQ(HoldsFuseDevice(pid), pid == runtime->pid()) << "process " << pid;
  }

  runtime->Signal(ending().signal);
  runtime->Signal(SIGCONT);
  // A runtime that the signal did not end is killed as the case ends.
  ASSERT_TRUE(test::WaitUntil([&] { return test::HasEnded(runtime->pid()); }))
      << "the runtime did not end by its signal:" << Describe(ProcessTree(runtime->pid()));
  EXPECT_EQ(runtime->Wait(), 128 + ending().signal);
  const auto run_left = [&] {
    return std::ranges::count_if(run, [](pid_t pid) { return !test::HasEnded(pid); });
  };
  const bool ended =
      test::WaitUntil([&] { return run_left() == 0 && MountLine().empty() && !connection.Left(); },
                      std::chrono::seconds(10));
  EXPECT_TRUE(ended) << run_left() << " processes left:" << Describe(run)
                     << " mount: " << MountLine() << "; connection " << connection.folder()
                     << (connection.Left() ? " left" : " gone");
  if (!ended) {
    connection.Abort();
    EXPECT_TRUE(test::WaitUntil([&] { return run_left() == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, ServerEnd,
                         testing::Combine(testing::ValuesIn(kEndings),
                                          testing::Values(Starter::kSuperuser, Starter::kUser)),
                         [](const testing::TestParamInfo<Case>& info) {
                           const bool user = std::get<Starter>(info.param) == Starter::kUser;
                           return std::string(std::get<Ending>(info.param).name) +
                                  (user ? "StartedByAUser" : "");
                         });

// Each thread of each process of the run, its state and where it waits in the kernel.
std::string DescribeThreads(const std::set<pid_t>& run) {
  std::string described;
  for (const pid_t pid : run) {
    for (const std::string& thread : ThreadsOf(pid)) {
      described += fmt::format(" {} {} {};", fs::path(thread).filename().native(), StateOf(thread),
                               ReadProcFile(thread + "/wchan"));
    }
  }
  return described;
}

std::string StarterName(const testing::TestParamInfo<Starter>& info) {
  return info.param == Starter::kUser ? "StartedByAUser" : "StartedByTheSuperuser";
}

// Reads a large program of its own from the mount, through the kernel's cache.
constexpr char kProgramAppRun[] = R"(#!/bin/sh
exec cat "$APPDIR/usr/lib/libgame.so" >/dev/null
)";

class CacheFillEnd : public PrivateRun, public testing::WithParamInterface<Starter> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareMounted(kProgramAppRun, 48 << 20, GetParam()));
  }

  // What a look at a thread of the run tells: whether it is asleep, whether it reads a file, and
  // how often it has given up its core, which grows each time that it wakes and sleeps again.
  struct ThreadLook {
    bool asleep = false, reads_a_file = false;
    std::string switches;
    bool operator==(const ThreadLook&) const = default;
  };

  // Each thread of each process of the run, by its folder in /proc.
  static std::map<std::string, ThreadLook> LookAtThreads(pid_t runtime) {
    // The call that a thread waits in, by its number, comes first: pread64 and preadv on x86-64,
    // the runtime's reads of the image's file, which wait for the disk, not for the case.
    constexpr std::array kFileReads = {"17 ", "295 "};
    std::map<std::string, ThreadLook> looks;
    for (const pid_t pid : ProcessTree(runtime)) {
      for (const std::string& thread : ThreadsOf(pid)) {
        const char state = StateOf(thread);
        const std::string call = ReadProcFile(thread + "/syscall");
        const std::string status = ReadProcFile(thread + "/status");
        std::string switches;
        for (const std::string_view line : qor::SplitLines(status)) {
          if (qor::Contains(line, "ctxt_switches:")) switches += std::string(line) + ";";
        }
        looks[thread] = {.asleep = state == 'S' || state == 'D',
                         .reads_a_file = std::ranges::any_of(
                             kFileReads, [&](const char* read) { return call.starts_with(read); }),
                         .switches = switches};
      }
    }
    return looks;
  }

  // Until the run stands still: at two looks in a row, the same threads, each asleep, none in a
  // read of a file, and none woken in between. Only a thread of the run that ran could wake
  // another, so nothing of it moves again until the case acts: what the filling of the cache asks
  // for of the held read's pages, it has asked for, and it waits for them now if it ever does.
  static bool WaitUntilStill(pid_t runtime) {
    std::map<std::string, ThreadLook> last;
    return test::WaitUntil([&] {
      std::map<std::string, ThreadLook> looks = LookAtThreads(runtime);
      const bool still =
          !looks.empty() && looks == last && std::ranges::all_of(looks, [](const auto& look) {
            return look.second.asleep && !look.second.reads_a_file;
          });
      last = std::move(looks);
      return still;
    });
  }

  // Once it holds a line, the server is held in its answer to a read of the program.
  const fs::path held_ = folder_ / "held";
};

TEST_P(CacheFillEnd, ARuntimeKilledWhileItsServerHoldsAReadOfAProgramEndsAndLeavesNothing) {
  // Written by whoever starts the AppImage.
  std::ofstream(held_) << "";
  fs::permissions(held_, fs::perms(0666));
  const auto held = [&] { return fs::file_size(held_) > 0; };
  std::optional<qor::ChildProcess> runtime = qor::ChildProcess::Start(
      StartOptions({"LD_PRELOAD=" VN_STOP_SERVING, "VN_HOLD_SERVER=" + held_.native()}));
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(test::WaitUntil([&] { return held() || test::HasEnded(runtime->pid()); }));
  ASSERT_TRUE(held()) << runtime->ReadAll();
  const std::string mount = MountLine();
  ASSERT_NE(mount, "");
  const Connection connection = connections_unread_.empty() ? Connection(mount) : Connection();
  const AbortLeftConnection abort_left{connection};
  ASSERT_TRUE(WaitUntilStill(runtime->pid())) << DescribeThreads(ProcessTree(runtime->pid()));
  const std::set<pid_t> run = ProcessTree(runtime->pid());

  runtime->Signal(SIGKILL);
  const auto threads_left = [&] {
    size_t left = 0;
    for (const pid_t pid : run) left += ThreadsLeft(pid);
    return left;
  };
  const bool ended = test::WaitUntil(
      [&] {
        return threads_left() == 0 && MountLine().empty() && !connection.Left() &&
               qor::ListFolder(temporary_.path()).empty();
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(ended) << threads_left() << " threads left:" << DescribeThreads(run)
                     << " mount: " << MountLine() << "; connection " << connection.folder()
                     << (connection.Left() ? " left" : " gone") << "; temporary folder holds "
                     << testing::PrintToString(qor::ListFolder(temporary_.path()));
  if (!ended) {
    connection.Abort();
    EXPECT_TRUE(test::WaitUntil([&] { return threads_left() == 0; }, std::chrono::seconds(10)))
        << DescribeThreads(run);
  }
  if (threads_left() == 0) {
    EXPECT_EQ(runtime->Wait(), 128 + SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(Starters, CacheFillEnd,
                         testing::Values(Starter::kSuperuser, Starter::kUser), StarterName);

// A start of many, each in a temporary folder of its own, killed a while after it began.
struct KilledStart {
  fs::path temporary;
  std::optional<qor::ChildProcess> runtime;
  std::chrono::steady_clock::time_point kill_at, killed_at;
  std::set<pid_t> run;
  // Whether its image was mounted when it was killed.
  bool mounted = false;
};

// Reads its large program as a program's start does, here and there at once, and goes on running.
constexpr char kRunningProgramAppRun[] = R"(#!/bin/sh
program="$APPDIR/usr/lib/libgame.so"
cat "$program" >/dev/null &
for last in 150 100 50; do tail -c ${last}M "$program" >/dev/null & done
wait
echo read
exec sleep 60
)";

// Many starts of an AppImage around a large program, ten at a time, each killed by a signal that no
// program catches 0 to 300 ms in, at whatever it was doing then: each runtime ends within seconds
// with every process of its run, and leaves neither mount nor folder. VN_KILLED_STARTS sets how
// many (100 by default, some ten seconds of starts; a longer run takes more).
class KilledStarts : public PrivateRun, public testing::WithParamInterface<Starter> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareMounted(kRunningProgramAppRun, 192 << 20, GetParam()));
  }

  static int Count() {
    const char* count = getenv("VN_KILLED_STARTS");
    constexpr int kDefault = 100;
    return count != nullptr ? qor::ParseInteger<int>(count).value_or(kDefault) : kDefault;
  }

  // Its own temporary folder, which the user who starts it owns.
  fs::path TemporaryFolder(int index) const {
    const fs::path folder = temporary_ / std::to_string(index);
    fs::create_directory(folder);
    EXPECT_EQ(chown(folder.c_str(), uid_, static_cast<gid_t>(-1)), 0);
    return folder;
  }

  // What is left of the start: threads of its run, its mount or anything in its folder.
  std::string Left(const KilledStart& start) const {
    size_t threads = 0;
    for (const pid_t pid : start.run) threads += ThreadsLeft(pid);
    if (test::HasEnded(start.runtime->pid())) threads += ThreadsLeft(start.runtime->pid());
    const std::string mount = MountLine(start.temporary);
    const std::vector<fs::path> files = qor::ListFolder(start.temporary);
    if (threads == 0 && mount.empty() && files.empty()) return "";
    return fmt::format("{} threads:{} mount: {}; folder holds {}", threads,
                       DescribeThreads(start.run), mount, testing::PrintToString(files));
  }
};

TEST_P(KilledStarts, TenAtATimeEachKilledEarlyEndAndLeaveNothing) {
  // Where in a start the kills come, for the output: a start on its own, until its program is
  // read.
  const auto began = std::chrono::steady_clock::now();
  const fs::path alone = TemporaryFolder(-1);
  std::optional<qor::ChildProcess> whole = qor::ChildProcess::Start(StartOptions({}, alone));
  ASSERT_TRUE(whole);
  ASSERT_TRUE(test::WaitUntil([&] { return !MountLine(alone).empty(); }));
  const std::chrono::duration<double> to_mount = std::chrono::steady_clock::now() - began;
  std::array<uint8_t, 5> read{};
  ASSERT_EQ(whole->Read(read), read.size());
  const std::chrono::duration<double> to_read = std::chrono::steady_clock::now() - began;
  whole->Signal(SIGTERM);
  EXPECT_EQ(whole->Wait(), 128 + SIGTERM);
  std::cout << fmt::format(
      "A start alone mounts after {:.3f} s and has read its program after "
      "{:.3f} s\n",
      to_mount.count(), to_read.count());
  constexpr int kAtATime = 10;
  std::mt19937 random(12345);
  std::vector<double> end_seconds;
  int left = 0, mounted = 0;
  for (int first = 0; first < Count(); first += kAtATime) {
    std::vector<KilledStart> starts(std::min(kAtATime, Count() - first));
    for (size_t i = 0; i < starts.size(); ++i) {
      KilledStart& start = starts[i];
      start.temporary = TemporaryFolder(first + static_cast<int>(i));
      start.kill_at = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(std::uniform_int_distribution(0, 300)(random));
      std::optional<qor::ChildProcess> started =
          qor::ChildProcess::Start(StartOptions({}, start.temporary));
      ASSERT_TRUE(started);
      start.runtime.emplace(std::move(*started));
    }
    for (KilledStart& start : starts) {
      std::this_thread::sleep_until(start.kill_at);
      start.run = ProcessTree(start.runtime->pid());
      start.mounted = !MountLine(start.temporary).empty();
      start.runtime->Signal(SIGKILL);
      start.killed_at = std::chrono::steady_clock::now();
    }
    for (KilledStart& start : starts) {
      // A runtime that ends at all ends within a second here; the limit leaves room for a loaded
      // machine, while one that hangs never ends.
      const bool ended =
          test::WaitUntil([&] { return Left(start).empty(); }, std::chrono::seconds(30));
      end_seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start.killed_at)
              .count());
      if (!ended) {
        ++left;
        ADD_FAILURE() << start.temporary << " left " << Left(start);
        const std::string mount = MountLine(start.temporary);
        if (!mount.empty()) Connection(mount).Abort();
        EXPECT_TRUE(test::WaitUntil([&] { return Left(start).empty(); }, std::chrono::seconds(10)))
            << Left(start);
      }
      mounted += start.mounted;
      if (ThreadsLeft(start.runtime->pid()) == 0) start.runtime->Wait();
    }
  }
  std::ranges::sort(end_seconds);
  std::cout << fmt::format(
      "{} starts killed, {} of them mounted; {} left something; ends took {:.3f} s at the median "
      "and {:.3f} s at most\n",
      end_seconds.size(), mounted, left, end_seconds[end_seconds.size() / 2], end_seconds.back());
}

INSTANTIATE_TEST_SUITE_P(Starters, KilledStarts,
                         testing::Values(Starter::kSuperuser, Starter::kUser), StarterName);

class UserStart : public PrivateRun {};

// The check of the image comes before the mount, which the user's helper would make.
TEST_F(UserStart, RefusesADamagedImage) {
  ASSERT_NO_FATAL_FAILURE(MakeImage("#!/bin/sh\necho started\n"));
  ASSERT_NO_FATAL_FAILURE(Prepare(Starter::kUser));
  if (IsSkipped()) return;
  std::string image = qor::ReadTextFile(app_image_).value();
  const std::optional<qor::ProcessResult> offset =
      qor::RunProcess({.arguments = {app_image_, "--appimage-offset"}, .capture_output = true});
  ASSERT_TRUE(offset);
  const size_t at = qor::ParseInteger<size_t>(qor::Trim(offset->output)).value();
  // A byte of the directory table's first entry.
  uint64_t directories = 0;
  std::memcpy(&directories, image.data() + at + 72, sizeof directories);
  image[at + directories + 20] = static_cast<char>(~image[at + directories + 20]);
  qor::AtomicFile file(app_image_);
  file.Write(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
  file.SetPermissions(fs::perms(0755));
  ASSERT_TRUE(file.Commit());

  std::optional<qor::ChildProcess> runtime = qor::ChildProcess::Start(StartOptions({}));
  ASSERT_TRUE(runtime);
  const std::string output = runtime->ReadAll();
  EXPECT_EQ(runtime->Wait(), 1) << output;
  EXPECT_THAT(output, testing::HasSubstr(kDamaged));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("started")));
  EXPECT_EQ(MountLine(), "");
  EXPECT_THAT(qor::ListFolder(temporary_.path()), testing::IsEmpty());
}

// A user's mounted start, whose mount fusermount3 takes away by finding its line in the mount
// table again: at each length of the temporary folder's path from well below the one at which
// that line grows past what fusermount3 reads to past the longest that takes a folder, each start
// runs the program, or ends saying why not, and leaves neither mount nor folder.
TEST_F(UserStart, RunsOrSaysWhyNotAndLeavesNothingAtEveryLengthOfTheTemporaryFolder) {
  ASSERT_NO_FATAL_FAILURE(MakeImage("#!/bin/sh\nexit 7\n"));
  if (!test::CanMount()) GTEST_SKIP() << "FUSE cannot be used here";
  ASSERT_NO_FATAL_FAILURE(Prepare(Starter::kUser));
  if (IsSkipped()) return;
  // The start's folder adds a slash, ".mount_", the first eight bytes of the AppImage's name and a
  // random tail of six to the temporary folder's path.
  constexpr size_t kFirst = 3900, kLast = PATH_MAX + 2 - 22;
  int ran = 0;
  for (size_t length = kFirst; length <= kLast; ++length) {
    const fs::path temporary = test::FolderOfLength(temporary_.path(), length);
    // The user makes the start's folder there; the folders above are open to all.
    ASSERT_EQ(chown(temporary.c_str(), uid_, static_cast<gid_t>(-1)), 0);
    qor::ProcessOptions options = StartOptions({});
    options.environment->at(0) = "TMPDIR=" + temporary.native();
    const std::optional<qor::ProcessResult> run = qor::RunProcess(options);
    ASSERT_TRUE(run);
    SCOPED_TRACE(fmt::format("a temporary folder of {} bytes: {}", length, run->output));
    if (run->exit_code == 7) {
      ++ran;
    } else {
      EXPECT_THAT(run->exit_code, testing::AnyOf(1, 127));
      EXPECT_THAT(run->output, testing::HasSubstr(": File name too long"));
    }
    EXPECT_THAT(qor::ListFolder(temporary), testing::IsEmpty());
    EXPECT_FALSE(qor::Contains(ReadProcFile("/proc/self/mountinfo"), temporary.native() + "/"));
  }
  // The lengths begin where a user's start still runs.
  EXPECT_GT(ran, 0);
  std::cout << ran << " of " << kLast - kFirst + 1 << " starts ran the program\n";
}

}  // namespace
