#include "tests/support/program/program.h"

#include <gmock/gmock.h>

#include "qor/base/process.h"

namespace {

// A hung program's failure shows each of its threads where it waits, in every build of the tests.
TEST(ThreadStacks, ShowWhereEachThreadOfAProcessWaits) {
  std::optional<qor::ChildProcess> sleeper =
      qor::ChildProcess::Start({.arguments = {"sleep", "60"}});
  ASSERT_TRUE(sleeper);
  const std::string stacks = test::ThreadStacks(sleeper->pid());
  if (stacks.starts_with("(gdb is not installed")) GTEST_SKIP() << stacks;
  // The one thread of `sleep`, in the call where it waits.
  EXPECT_THAT(stacks, testing::ContainsRegex("#0 +[_A-Za-z]*nanosleep"));
  EXPECT_THAT(stacks, testing::Not(testing::HasSubstr("Sanitizer")));
}

}  // namespace
