// The runtime in front of an application folder of the test's own, whose AppRun is a shell script:
// what the program is given, what reaches it, and that nothing of the runtime's stays behind,
// however the runtime ends.
#include <gmock/gmock.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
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

using testing::HasSubstr;
using testing::StartsWith;

// Tells what it was given, then either ends with 7 or waits for a signal, which it answers with
// an exit code of its own.
constexpr char kAppRun[] = R"(#!/bin/sh
printf 'APPIMAGE=%s\nAPPDIR=%s\nARGV0=%s\nOWD=%s\n' "$APPIMAGE" "$APPDIR" "$ARGV0" "$OWD"
for argument in "$@"; do printf 'argument=%s\n' "$argument"; done
if [ "$1" = wait ]; then
  trap 'echo got TERM; exit 3' TERM
  trap 'echo got INT; exit 4' INT
  echo "ready $$"
  while :; do sleep 0.05; done
fi
exit 7
)";

// The two ways in which the runtime runs its program.
struct Start {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> environment;
  // The start of the folder's name that APPDIR names, in the temporary folder.
  const char* folder;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

const Start kStarts[] = {
    {"Mounted", {}, {}, ".mount_Tiny.App"},
    {"Unpacked", {"--appimage-extract-and-run"}, {}, "appimage_extracted_Tiny.App"},
    {"UnpackedByTheEnvironment", {}, {"APPIMAGE_EXTRACT_AND_RUN=1"}, "appimage_extracted_Tiny.App"},
};

// While it lives, the processes that a killed runtime leaves behind, such as the one that clears
// up after it, become this process's children, so that a case can wait for their end.
class AdoptedOrphans {
 public:
  AdoptedOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptedOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // Whether every child has ended; reaps those that have.
  static bool AllEnded() {
    for (;;) {
      const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
      if (reaped > 0) continue;
      return reaped < 0 && errno == ECHILD;
    }
  }
};

class Runtime : public testing::TestWithParam<Start> {
 protected:
  void SetUp() override {
    MakeAppImage();
    if (GetParam().options.empty() && GetParam().environment.empty() && !test::CanMount()) {
      GTEST_SKIP() << "FUSE cannot be used here";
    }
  }

  void MakeAppImage() const {
    const test::TempDir app_dir;
    fs::permissions(app_dir.Write("AppRun", kAppRun), fs::perms(0755));
    ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_), "");
  }

  qor::ProcessOptions Options(std::vector<std::string> arguments) const {
    std::vector<std::string> all = {app_image_};
    all.insert(all.end(), GetParam().options.begin(), GetParam().options.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"TMPDIR=" + temporary_.path().native(),
                                            "PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), GetParam().environment.begin(),
                       GetParam().environment.end());
    return {.arguments = all,
            .environment = environment,
            .folder = folder_.path(),
            .capture_output = true,
            .merge_errors = true};
  }

  // Starts the program waiting for a signal.
  std::optional<qor::ChildProcess> StartWaiting() const {
    return qor::ChildProcess::Start(Options({"wait"}));
  }

  // The waiting program's process id, once it waits.
  pid_t AwaitReady(std::optional<qor::ChildProcess>& runtime) {
    if (!runtime) return 0;
    std::string seen;
    std::array<uint8_t, 256> buffer{};
    while (!qor::Contains(seen, "ready ") || !seen.ends_with("\n")) {
      const size_t got = runtime->Read(buffer);
      if (got == 0) break;
      seen.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
    output_ = seen;
    const size_t ready = seen.find("ready ");
    if (ready == std::string::npos) return 0;
    return qor::ParseInteger<pid_t>(qor::Trim(seen.substr(ready + 6))).value_or(0);
  }

  // What the runtime made in the temporary folder and has not taken away: folders, and mounts.
  int Leftovers() const {
    const std::string mounts = qor::ReadTextFile("/proc/self/mountinfo").value_or("");
    return static_cast<int>(qor::ListFolder(temporary_.path()).size()) +
           test::Occurrences(mounts, temporary_.path().native() + "/");
  }

  // What a start makes there: its folder, and its mount when it mounts.
  int Made() const { return GetParam().options.empty() && GetParam().environment.empty() ? 2 : 1; }

  // The file of the kernel's folder of FUSE connections that cuts the mount's connection to its
  // server; empty when the mount or that folder is not to be found.
  fs::path AbortOfTheMount() const {
    const std::string mounts = qor::ReadTextFile("/proc/self/mountinfo").value_or("");
    for (const std::string_view line : qor::SplitLines(mounts)) {
      const std::vector<std::string_view> fields = qor::Split(line, ' ');
      if (fields.size() < 5 || !fields[4].starts_with(temporary_.path().native() + "/")) continue;
      const fs::path abort = fs::path("/sys/fs/fuse/connections") /
                             std::string(fields[2].substr(fields[2].find(':') + 1)) / "abort";
      return fs::exists(abort) ? abort : fs::path();
    }
    return {};
  }

  // Each of them by its name, and each mount by its line.
  std::string DescribeLeftovers() const {
    std::string described;
    for (const fs::path& entry : qor::ListFolder(temporary_.path())) {
      described += "left " + entry.filename().native() + "\n";
    }
    const std::string mounts = qor::ReadTextFile("/proc/self/mountinfo").value_or("");
    for (const std::string_view line : qor::SplitLines(mounts)) {
      if (qor::Contains(line, temporary_.path().native() + "/")) {
        (described += "mounted ") += std::string(line) + "\n";
      }
    }
    return described;
  }

  const test::TempDir folder_;
  const test::TempDir temporary_;
  const fs::path app_image_ = folder_ / "Tiny.AppImage";
  std::string output_;
};

TEST_P(Runtime, GivesTheProgramItsPlaceAndArgumentsAndPassesItsExitCodeOn) {
  const std::optional<qor::ProcessResult> run = qor::RunProcess(Options({"first one", "--second"}));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 7) << run->output;
  const std::vector<std::string_view> lines = qor::SplitLines(run->output);
  ASSERT_EQ(lines.size(), 6u) << run->output;
  EXPECT_EQ(lines[0], "APPIMAGE=" + app_image_.native());
  EXPECT_THAT(lines[1], StartsWith("APPDIR=" + (temporary_ / GetParam().folder).native()));
  EXPECT_EQ(lines[2], "ARGV0=" + app_image_.native());
  EXPECT_EQ(lines[3], "OWD=" + folder_.path().native());
  EXPECT_EQ(lines[4], "argument=first one");
  EXPECT_EQ(lines[5], "argument=--second");
  EXPECT_EQ(Leftovers(), 0);
}

TEST_P(Runtime, PassesTheSignalsThatEndAProgramOnAndTakesItsFolderAway) {
  const struct {
    int signal;
    const char* answer;
    int exit_code;
  } kSignals[] = {{SIGTERM, "got TERM", 3}, {SIGINT, "got INT", 4}};
  for (const auto& ending : kSignals) {
    SCOPED_TRACE(strsignal(ending.signal));
    std::optional<qor::ChildProcess> runtime = StartWaiting();
    ASSERT_NE(AwaitReady(runtime), 0) << output_;
    EXPECT_EQ(Leftovers(), Made());
    runtime->Signal(ending.signal);
    EXPECT_THAT(runtime->ReadAll(), HasSubstr(ending.answer));
    EXPECT_EQ(runtime->Wait(), ending.exit_code);
    EXPECT_EQ(Leftovers(), 0);
  }
}

// However early it comes: before the program exists, while it is being started, or after. Each
// start has taken its folder away by its end, and a start that has not is named with what it left.
TEST_P(Runtime, ASignalRightAfterTheStartEndsTheProgramToo) {
  constexpr int kStarts = 60;
  const AdoptedOrphans orphans;
  for (int start = 0; start < kStarts; ++start) {
    const std::chrono::microseconds delay(100 * start);
    SCOPED_TRACE(fmt::format("signalled {} us after its start", delay.count()));
    std::optional<qor::ChildProcess> runtime = StartWaiting();
    ASSERT_TRUE(runtime);
    std::this_thread::sleep_for(delay);
    runtime->Signal(SIGTERM);
    const bool ended =
        test::WaitUntil([&] { return test::HasEnded(runtime->pid()); }, std::chrono::seconds(20));
    if (!ended) runtime->Signal(SIGKILL);
    const int exit_code = runtime->Wait();
    ASSERT_TRUE(ended);
    const std::string output = runtime->ReadAll();
    // Ended by the program's answer, by the signal itself before the program heard it, or before
    // there was a program.
    EXPECT_THAT(exit_code, testing::AnyOf(3, 128 + SIGTERM)) << output;
    // What is left once no process of the start runs any more stays for good.
    const bool all_ended = test::WaitUntil(AdoptedOrphans::AllEnded);
    ASSERT_TRUE(all_ended && Leftovers() == 0)
        << (all_ended ? "all of its processes have ended, and it " : "its processes still run, ")
        << "left:\n"
        << DescribeLeftovers() << "exit code " << exit_code << ", output:\n"
        << output;
  }
}

// Killed at any point of its start: before it has made its folder, as soon as its folder or mount
// is there, or once the program runs. What it made goes all the same, mounted or not, taken away
// by the process that clears up after it, and a start that leaves something is named with it.
TEST_P(Runtime, KilledRightAfterItsStartItLeavesNothing) {
  constexpr int kSpreadOverTheStart = 40, kAsSoonAsMade = 20;
  const AdoptedOrphans orphans;
  for (int start = 0; start < kSpreadOverTheStart + kAsSoonAsMade; ++start) {
    const std::chrono::microseconds delay(start < kSpreadOverTheStart ? 100 * start : 0);
    SCOPED_TRACE(start < kSpreadOverTheStart
                     ? fmt::format("killed {} us after its start", delay.count())
                     : std::string("killed as soon as what it makes is there"));
    std::optional<qor::ChildProcess> runtime = StartWaiting();
    ASSERT_TRUE(runtime);
    std::this_thread::sleep_for(delay);
    if (start >= kSpreadOverTheStart) {
      // Looked for without a pause, so that the kill comes right after the mount or the folder is
      // made, before the runtime does anything more.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (Leftovers() < Made() && std::chrono::steady_clock::now() < until) {
      }
      ASSERT_EQ(Leftovers(), Made()) << DescribeLeftovers();
    }
    runtime->Signal(SIGKILL);
    EXPECT_EQ(runtime->Wait(), 128 + SIGKILL);
    // Once all that it started has ended, so that nothing of this start comes in the next.
    ASSERT_TRUE(test::WaitUntil(AdoptedOrphans::AllEnded)) << "its processes still run";
    ASSERT_EQ(Leftovers(), 0) << DescribeLeftovers();
  }
}

// A temporary folder in which no folder can be made: the start says why, and nothing else.
TEST_P(Runtime, ATemporaryFolderThatTakesNoFolderIsNamedWithTheReason) {
  const struct {
    std::string temporary;
    const char* reason;
  } kFolders[] = {
      {(temporary_ / "missing").native(), "No such file or directory"},
      {temporary_.path().native() + "/" + std::string(PATH_MAX - 20, 'n'), "File name too long"},
  };
  for (const auto& folder : kFolders) {
    SCOPED_TRACE(folder.reason);
    qor::ProcessOptions options = Options({});
    options.environment->at(0) = "TMPDIR=" + folder.temporary;
    const std::optional<qor::ProcessResult> run = qor::RunProcess(options);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 1) << run->output;
    EXPECT_EQ(run->output, "The AppImage could not make a folder in " + folder.temporary + ": " +
                               folder.reason + "\n");
  }
}

// `output` with the random tail of the name of the start's folder, which `expected` shows as
// XXXXXX, put as it is there.
std::string WithoutTheRandomTail(std::string output, const std::string& expected) {
  const size_t tail = expected.find("XXXXXX");
  if (tail != std::string::npos && output.size() >= tail + 6) output.replace(tail, 6, "XXXXXX");
  return output;
}

// Each length of the temporary folder's path around those at which a path that the start builds
// stops fitting the system's limit: the start's own folder, the path of AppRun in it, and, where
// the start unpacks, the copy that AppRun is written to before it takes its name. Each start runs
// the program, or ends saying why not, and leaves nothing.
TEST_P(Runtime, EveryLengthOfTheTemporaryFolderRunsOrSaysWhyNot) {
  const test::TempDir deep;
  constexpr size_t kLongest = PATH_MAX - 1;
  // What the start's folder adds to the temporary folder's path: a slash, its name and a random
  // tail of six.
  const size_t folder = 1 + strlen(GetParam().folder) + 6;
  const bool mounts = Made() == 2;
  struct Built {
    // Bytes past the start's folder.
    size_t beyond;
    // What the start says once it does not fit.
    const char* said;
    int exit_code;
  };
  std::vector<Built> built = {
      {0, "The AppImage could not make a folder in {temporary}: File name too long", 1}};
  if (mounts) {
    built.push_back({7, "The AppImage could not start {own}/AppRun: File name too long", 127});
  } else {
    built.push_back(
        {7, "The AppImage could not unpack {own}/AppRun: cannot name: File name too long", 1});
    built.push_back(
        {18, "The AppImage could not unpack {own}/AppRun: cannot write: File name too long", 1});
  }
  const size_t first = kLongest - folder - built.back().beyond - 2;
  const size_t last = kLongest - folder + 2;
  for (size_t length = first; length <= last; ++length) {
    SCOPED_TRACE(fmt::format("a temporary folder of {} bytes", length));
    const fs::path temporary = test::FolderOfLength(deep.path(), length);
    const std::string own = temporary.native() + "/" + GetParam().folder + "XXXXXX";
    qor::ProcessOptions options = Options({});
    options.environment->at(0) = "TMPDIR=" + temporary.native();
    const std::optional<qor::ProcessResult> run = qor::RunProcess(options);
    ASSERT_TRUE(run);
    const auto too_long = std::find_if(built.begin(), built.end(), [&](const Built& path) {
      return length + folder + path.beyond > kLongest;
    });
    if (too_long == built.end()) {
      EXPECT_EQ(run->exit_code, 7) << run->output;
      EXPECT_THAT(run->output, HasSubstr("APPDIR=" + temporary.native() + "/"));
    } else {
      const std::string said =
          fmt::format(fmt::runtime(too_long->said), fmt::arg("temporary", temporary.native()),
                      fmt::arg("own", own));
      EXPECT_EQ(run->exit_code, too_long->exit_code) << run->output;
      EXPECT_EQ(WithoutTheRandomTail(run->output, said), said + "\n");
    }
    const std::string mounts_now = qor::ReadTextFile("/proc/self/mountinfo").value_or("");
    EXPECT_THAT(qor::ListFolder(temporary), testing::IsEmpty());
    EXPECT_FALSE(qor::Contains(mounts_now, temporary.native() + "/"));
  }
}

// Each length of the current folder's path around those at which a path that the unpacking into it
// builds stops fitting the system's limit: its folder squashfs-root, the path of AppRun in that,
// and the copy that AppRun is written to before it takes its name. Each unpacking lists what it
// made, or ends saying why not, and leaves nothing.
TEST(Extract, EveryLengthOfTheCurrentFolderUnpacksOrSaysWhyNot) {
  const test::TempDir app_dir, deep;
  fs::permissions(app_dir.Write("AppRun", kAppRun), fs::perms(0755));
  const fs::path app_image = deep / "Tiny.AppImage";
  ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image), "");
  constexpr size_t kLongest = PATH_MAX - 1;
  constexpr size_t kFolder = sizeof "/squashfs-root" - 1;
  constexpr char kRemoved[] = "The AppImage removed {current}/squashfs-root again.\n";
  const struct {
    // Bytes past the current folder.
    size_t beyond;
    // What the unpacking says once it does not fit.
    std::string said;
  } kBuilt[] = {
      {kFolder,
       "The AppImage could not unpack {current}/squashfs-root: cannot name: File name too long\n"},
      {kFolder + 7,
       std::string("The AppImage could not unpack {current}/squashfs-root/AppRun: cannot name: "
                   "File name too long\n") +
           kRemoved},
      {kFolder + 18,
       std::string("The AppImage could not unpack {current}/squashfs-root/AppRun: cannot write: "
                   "File name too long\n") +
           kRemoved},
  };
  for (size_t length = kLongest - kBuilt[2].beyond - 2; length <= kLongest; ++length) {
    SCOPED_TRACE(fmt::format("a current folder of {} bytes", length));
    const fs::path current = test::FolderOfLength(deep.path(), length);
    const std::optional<qor::ProcessResult> run =
        qor::RunProcess({.arguments = {app_image, "--appimage-extract"},
                         .folder = current,
                         .capture_output = true,
                         .merge_errors = true});
    ASSERT_TRUE(run);
    const auto too_long = std::ranges::find_if(
        kBuilt, [&](const auto& path) { return length + path.beyond > kLongest; });
    if (too_long == std::end(kBuilt)) {
      EXPECT_EQ(run->exit_code, 0) << run->output;
      EXPECT_EQ(run->output, (current / "squashfs-root/AppRun").native() + "\n");
      fs::remove_all(current / "squashfs-root");
    } else {
      EXPECT_EQ(run->exit_code, 1) << run->output;
      EXPECT_EQ(run->output,
                fmt::format(fmt::runtime(too_long->said), fmt::arg("current", current.native())));
    }
    EXPECT_THAT(qor::ListFolder(current), testing::IsEmpty());
  }
}

// A temporary folder named from the current folder, which the process that clears up after a
// killed runtime finds its folder and mount from too.
TEST_P(Runtime, KilledWithARelativeTemporaryFolderItLeavesNothing) {
  const AdoptedOrphans orphans;
  qor::ProcessOptions options = Options({"wait"});
  options.environment->at(0) = "TMPDIR=" + fs::relative(temporary_.path(), folder_.path()).native();
  std::optional<qor::ChildProcess> runtime = qor::ChildProcess::Start(options);
  ASSERT_NE(AwaitReady(runtime), 0) << output_;
  EXPECT_THAT(output_, HasSubstr("APPDIR=" + options.environment->at(0).substr(7) + "/"));
  ASSERT_EQ(Leftovers(), Made()) << DescribeLeftovers();
  runtime->Signal(SIGKILL);
  EXPECT_EQ(runtime->Wait(), 128 + SIGKILL);
  ASSERT_TRUE(test::WaitUntil(AdoptedOrphans::AllEnded)) << "its processes still run";
  EXPECT_EQ(Leftovers(), 0) << DescribeLeftovers();
}

// The kernel cut the mount's connection to its server while the program ran, as an abort in the
// folder of FUSE connections does: the runtime's end takes the mount and its folder away all the
// same, though nothing can be read there any more.
TEST_P(Runtime, AMountCutOffFromItsServerGoesAtTheEndToo) {
  if (Made() == 1) GTEST_SKIP() << "this start mounts nothing";
  std::optional<qor::ChildProcess> runtime = StartWaiting();
  ASSERT_NE(AwaitReady(runtime), 0) << output_;
  const fs::path abort = AbortOfTheMount();
  if (abort.empty()) {
    runtime->Signal(SIGTERM);
    runtime->Wait();
    GTEST_SKIP() << "the kernel's folder of FUSE connections is not mounted here";
  }
  std::ofstream(abort) << "1\n";
  std::error_code error;
  fs::directory_iterator(qor::ListFolder(temporary_.path()).at(0), error);
  EXPECT_EQ(error, std::errc::not_connected);
  runtime->Signal(SIGTERM);
  runtime->Wait();
  EXPECT_EQ(Leftovers(), 0) << DescribeLeftovers();
}

TEST_P(Runtime, KilledItsProgramEndsAndNothingOfItsStays) {
  std::optional<qor::ChildProcess> runtime = StartWaiting();
  const pid_t program = AwaitReady(runtime);
  ASSERT_NE(program, 0) << output_;
  runtime->Signal(SIGKILL);
  EXPECT_EQ(runtime->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(test::WaitUntil([&] { return test::HasEnded(program); }));
  EXPECT_TRUE(test::WaitUntil([&] { return Leftovers() == 0; })) << Leftovers();
}

INSTANTIATE_TEST_SUITE_P(Starts, Runtime, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<Start>& info) { return info.param.name; });

}  // namespace
