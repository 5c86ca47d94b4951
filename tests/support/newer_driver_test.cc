#include "tests/support/newer_driver.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A plain run of this program passes the case only by running it again on the newer driver.
TEST(CaseOnTheNewerDriver, RunsUnderThatDriversLoaderAndWithItsDriver) {
  if (!test::RunHereOnTheNewerDriver()) return;
  EXPECT_TRUE(test::OnTheNewerDriver());
  EXPECT_THAT(qor::GetEnv("VK_ICD_FILENAMES").value_or(""), HasSubstr("/newer-driver/"));
}

// The cases that AChildsVerdict runs, each in a program of its own.
TEST(NewerDriverVerdicts, DISABLED_Fails) {
  if (!test::RunHereOnTheNewerDriver()) return;
  ADD_FAILURE() << "a failure on the newer driver";
}

TEST(NewerDriverVerdicts, DISABLED_Skips) {
  if (!test::RunHereOnTheNewerDriver()) return;
  GTEST_SKIP() << "a skip on the newer driver";
}

TEST(NewerDriverVerdicts, DISABLED_Passes) {
  if (!test::RunHereOnTheNewerDriver()) return;
  EXPECT_TRUE(test::OnTheNewerDriver());
}

// A name that no filter picks out, so that its child runs nothing, which is no pass.
class FindsNothing : public testing::Test {
  void TestBody() override { test::RunHereOnTheNewerDriver(); }
};
const testing::TestInfo* const kFindsNothing =
    testing::RegisterTest("NewerDriverVerdicts", "DISABLED_Finds-Nothing", nullptr, nullptr,
                          __FILE__, __LINE__, []() -> testing::Test* { return new FindsNothing; });

TEST(AChildsVerdict, IsTheVerdictOfTheCaseThatStartedIt) {
  if (!test::HasTheNewerDriver()) GTEST_SKIP() << "the newer software driver is not installed";
  struct Row {
    const char* name;
    int exit_code;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {"Fails", 1, {"a failure on the newer driver", "did not pass on the newer driver"}},
      {"Skips",
       0,
       {"a skip on the newer driver", "[  SKIPPED ] NewerDriverVerdicts.DISABLED_Skips"}},
      {"Passes", 0, {"[       OK ] NewerDriverVerdicts.DISABLED_Passes"}},
      {"Finds?Nothing", 1, {"0 tests from 0 test suites ran", "did not pass on the newer driver"}},
  };
  for (const Row& row : rows) {
    const qor::ProcessResult run = *qor::RunProcess(
        {.arguments = {(fs::path(test::BinaryDir()) / "newer_driver_test").native(),
                       "--gtest_also_run_disabled_tests",
                       std::string("--gtest_filter=NewerDriverVerdicts.DISABLED_") + row.name},
         .capture_output = true,
         .merge_errors = true});
    EXPECT_EQ(run.exit_code, row.exit_code) << row.name << ":\n" << run.output;
    for (const std::string& text : row.texts) EXPECT_THAT(run.output, HasSubstr(text)) << row.name;
  }
}

}  // namespace
