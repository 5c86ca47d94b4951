/*
 * Runs real programs to pin down what a child receives, what is reported of its end, and that it
 * does not outlive its owner.
 */
#include "qor/base/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>

#include "qor/base/environment.h"
#include "tests/support/scoped_state.h"

namespace qor {
namespace {

TEST(Process, PassesArgumentsAsTheyAreAndReportsTheEnd) {
  EXPECT_EQ(RunProcess({{"printf", "%s|", "a b", "$HOME;*"}})->output, "a b|$HOME;*|");
  EXPECT_EQ(RunProcess({{"sh", "-c", "exit 3"}})->exit_code, 3);
  // A death by signal is reported as a shell does it: 128 + 15 = 143.
  EXPECT_EQ(RunProcess({{"sh", "-c", "kill -TERM $$"}})->exit_code, 128 + SIGTERM);
  EXPECT_FALSE(RunProcess({{"no-such-program"}}));
}

TEST(Process, AChildGetsTheGivenEnvironmentAndNoOtherDescriptor) {
  const test::ScopedEnv kept("VN_KEPT", "1"), dropped("VN_DROPPED", "2");
  // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec off, so a plain fork
  // and exec would pass it on.
  const UniqueFd inheritable(fcntl(STDERR_FILENO, F_DUPFD, 50));
  const char* script = "echo $VN_KEPT.$VN_DROPPED; test ! -e /proc/self/fd/50";
  const auto result =
      RunProcess({.arguments = {"sh", "-c", script}, .environment = SnapshotEnv({"VN_DROPPED"})});
  EXPECT_EQ(result->output, "1.\n");
  EXPECT_EQ(result->exit_code, 0);
}

TEST(Process, AChildEndsWithItsOwner) {
  // The temporary owner is destroyed at the end of this statement, so the process must be gone by
  // the next one; signal 0 only asks whether it exists.
  const pid_t pid = ChildProcess::Start({{"sleep", "1000"}})->pid();
  EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
}  // namespace qor
