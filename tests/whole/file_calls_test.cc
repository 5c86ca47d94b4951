// The file-call watch on its own, with a shell in place of the program.
#include "tests/whole/file_calls.h"

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <fstream>

#include "qor/base/process.h"
#include "tests/support/program/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

using test::FileCall;
using test::FileCallKind;
using test::FileCallWatch;

// The watched program is the first child of the process that starts, as an AppImage's program is
// its runtime's. Once that child is killed, the one that starts next (as the sanitizers' leak
// check starts one while a process ends) is not the program, and its calls are let through.
TEST(FileCallWatch, OnlyTheKilledChildStaysTheProgram) {
  test::TempDir folder;
  const fs::path first = folder.path() / "first", second = folder.path() / "second";
  const FileCall kill_before{FileCallKind::kOpen, first, {}};
  FileCallWatch watch([&](const fs::path& path) { return path.parent_path() == folder.path(); },
                      test::KillPoint{kill_before}, {}, test::Watched::kStartedsChild);
  const std::string script =
      "sh -c ': > " + first.native() + "'; sh -c ': > " + second.native() + "'; echo ended";
  std::vector<std::string> arguments = watch.launcher();
  arguments.insert(arguments.end(), {"/bin/sh", "-c", script});
  std::optional<qor::ChildProcess> run = qor::ChildProcess::Start({.arguments = arguments});
  ASSERT_TRUE(run);

  EXPECT_TRUE(test::WaitUntil([&] { return test::HasEnded(run->pid()); }, std::chrono::seconds(30)))
      << "the second child's call was never answered";
  EXPECT_TRUE(watch.killed());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
}

// A held call is made only once it is released, while the calls of others go on: here a child's,
// which it makes once the program waits in the held call.
TEST(FileCallWatch, AHeldCallWaitsForItsReleaseWhileOthersGoOn) {
  test::TempDir folder;
  const fs::path held = folder.path() / "held", other = folder.path() / "other";
  const fs::path go_on = folder.path() / "go_on";
  FileCallWatch watch([&](const fs::path& path) { return path.parent_path() == folder.path(); });
  std::atomic<bool> released = false;
  watch.Hold([&](const FileCall& call) { return call.path == held; },
             [&] { return released.load(); });
  const std::string script =
      fmt::format("(while [ ! -e {} ]; do sleep 0.01; done; : > {}) & : > {}; wait", go_on.native(),
                  other.native(), held.native());
  std::vector<std::string> arguments = watch.launcher();
  arguments.insert(arguments.end(), {"/bin/sh", "-c", script});
  std::optional<qor::ChildProcess> run = qor::ChildProcess::Start({.arguments = arguments});
  ASSERT_TRUE(run);

  ASSERT_TRUE(test::WaitUntil([&] {
    const std::vector<FileCall> calls = watch.calls();
    return std::ranges::find(calls, held, &FileCall::path) != calls.end();
  }));
  std::ofstream(go_on) << "";
  EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(other); })) << "the child's call was held";
  EXPECT_FALSE(fs::exists(held));
  released = true;
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_TRUE(fs::exists(held));
}

}  // namespace
