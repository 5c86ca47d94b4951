#include "tests/support/own_process.h"

#include <grp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace test {
namespace {

// The new process reports nothing of its own: what failed goes to its standard error, which the
// calling case shows when the process does not end well.
int RunAndReport(const std::function<void()>& body) {
  testing::TestPartResultArray failures;
  {
    const testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    body();
  }
  for (int i = 0; i < failures.size(); ++i) {
    const testing::TestPartResult& failure = failures.GetTestPartResult(i);
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", failure.file_name() ? failure.file_name() : "",
                 failure.line_number(), failure.message());
  }
  return failures.size() == 0 ? 0 : 1;
}

}  // namespace

void RunInOwnProcess(const std::function<void()>& body) {
  // Started again rather than forked: a fork keeps none of the threads that the program has.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process ends as a test program does, so that a sanitizer's checks at its end, of leaks and
  // of races, still fail the case.
  EXPECT_EXIT(std::exit(RunAndReport(body)), testing::ExitedWithCode(0), "");
}

bool DropRights(const std::filesystem::path& owned) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return false;
  const auto hand_over = [&](const fs::path& path) {
    return lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
  };
  bool handed = hand_over(owned);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(owned)) {
    handed = hand_over(entry.path()) && handed;
  }
  return handed && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
         setuid(nobody->pw_uid) == 0;
}

}  // namespace test
