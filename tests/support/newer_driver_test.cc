#include "tests/support/newer_driver.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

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

// Run by TheSystemsDriverRunsUnderTheNewestLayer in programs of its own, which it starts anew.
TEST(NewestLayer, DISABLED_Restarts) {
  test::RestartUnderTheNewestLayer();
  std::printf("under the newer loader: %d, on the newer driver: %d, as %s, with the layers of %s\n",
              test::UnderTheNewerLoader(), test::OnTheNewerDriver(), test::OwnProgram().c_str(),
              qor::GetEnv("VK_LAYER_PATH").value_or("the system").c_str());
}

// A program whose devices run under validation starts itself anew under the newer loader and
// keeps the system's driver, and the system's own layer stands in only where setup could not
// fetch the newer one.
TEST(NewestLayer, TheSystemsDriverRunsUnderTheNewestLayer) {
  if (!test::HasTheNewerDriver()) GTEST_SKIP() << "the newer software driver is not installed";
  const std::string program = (fs::path(test::BinaryDir()) / "newer_driver_test").native();
  const test::TempDir nothing_fetched;
  struct Row {
    std::vector<std::string> environment;
    std::string where, layers;
  };
  const Row rows[] = {
      {{},
       "under the newer loader: 1, on the newer driver: 0, as " + program,
       "/newer-driver/usr/share/vulkan/explicit_layer.d\n"},
      {{"VN_DEPS_DIR=" + nothing_fetched.path().native()},
       "under the newer loader: 0, on the newer driver: 0, as " + program,
       "with the layers of the system\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> environment = qor::SnapshotEnv({"VK_LAYER_PATH", "VN_NEWER_LAYER"});
    environment.insert(environment.end(), row.environment.begin(), row.environment.end());
    const qor::ProcessResult run =
        *qor::RunProcess({.arguments = {program, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=NewestLayer.DISABLED_Restarts"},
                          .environment = std::move(environment),
                          .capture_output = true,
                          .merge_errors = true});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr(row.where));
    EXPECT_THAT(run.output, HasSubstr(row.layers));
  }
}

// Run by AProgramStartedThereFindsItsOwnFolder from a folder of its own.
TEST(NewestLayer, DISABLED_ShowsItsFolder) {
  std::printf("in %s\n", fs::path(qor::OwnExecutable()).parent_path().c_str());
}

// A program that a case starts under the newest layer, on either driver, finds the files beside
// its executable as it does when it starts by itself.
TEST(NewestLayer, AProgramStartedThereFindsItsOwnFolder) {
  if (!test::HasTheNewerDriver()) GTEST_SKIP() << "the newer software driver is not installed";
  const test::TempDir folder;
  const fs::path built = test::BinaryDir();
  fs::copy_file(built / "newer_driver_test", folder / "newer_driver_test");
  fs::create_symlink(built / "libqorruntime.so", folder / "libqorruntime.so");
  for (const test::Driver driver : {test::Driver::kSystem, test::Driver::kNewer}) {
    std::vector<std::string> arguments = test::NewestLayerLauncher(driver);
    arguments.insert(arguments.end(),
                     {(folder / "newer_driver_test").native(), "--gtest_also_run_disabled_tests",
                      "--gtest_filter=NewestLayer.DISABLED_ShowsItsFolder"});
    const qor::ProcessResult run = *qor::RunProcess(
        {.arguments = std::move(arguments), .capture_output = true, .merge_errors = true});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("in " + folder.path().native() + "\n"));
  }
}

}  // namespace
