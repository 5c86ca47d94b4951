/*
 * Runs the ratio_probe binary and checks its exit code and captured output, once in the plain
 * environment and once with a fault asked for through an environment variable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qor/base/process.h"
#include "tests/support/paths.h"
#include "tests/support/scoped_state.h"

namespace {

qor::ProcessResult RunProbe() {
  return qor::RunProcess(
             {.arguments = {test::BinaryDir() + "/ratio_probe"}, .capture_output = true})
      .value();
}

TEST(BenchRatios, AreGivenForARunWithoutFaults) {
  const qor::ProcessResult result = RunProbe();
  EXPECT_EQ(result.exit_code, 0);
  // The expression has to match the whole output, so one extra line fails the test.
  EXPECT_THAT(result.output, testing::MatchesRegex("counting against itself: 1 \\(2\\) ok\n"));
}

TEST(BenchRatios, AreNotGivenForARunThatReportsAFault) {
  // Has to be set before RunProbe starts the child, which reads it.
  const test::ScopedEnv fault("VN_RATIO_PROBE_FAULT", "1");
  const qor::ProcessResult result = RunProbe();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.output,
              testing::ContainsRegex("the run reported [0-9]+ faults?, so it gives no figures"));
  EXPECT_THAT(result.output, testing::Not(testing::HasSubstr("counting against itself")));
}

}  // namespace
