#include "tests/support/newer_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// What scripts/with-newer-driver exits with when the driver is not installed.
constexpr int kDriverMissing = 77;
// Set in the child, so that a child that is not on the driver fails rather than starts another.
constexpr char kChildMark[] = "VN_TEST_CHILD_ON_NEWER_DRIVER";
// Set by scripts/with-newer-driver where it runs a program without the newer layer.
constexpr char kLayerMissing[] = "VN_NEWER_LAYER";
constexpr char kSystemDriver[] = "--system-driver";
constexpr char kLoaderBeside[] = "--loader-beside";

std::string CurrentCase() {
  const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info.test_suite_name()) + "." + info.name();
}

qor::ProcessResult RunInAChild(const std::string& name) {
  std::vector<std::string> arguments{NewerDriverLauncher(), OwnProgram(), "--gtest_filter=" + name};
  if (GTEST_FLAG_GET(also_run_disabled_tests)) {
    arguments.push_back("--gtest_also_run_disabled_tests");
  }
  std::vector<std::string> environment = qor::SnapshotEnv();
  environment.push_back(std::string(kChildMark) + "=1");
  return qor::RunProcess({.arguments = std::move(arguments),
                          .environment = std::move(environment),
                          .capture_output = true,
                          .merge_errors = true})
      .value_or(qor::ProcessResult{-1, "scripts/with-newer-driver could not be started"});
}

void Skip(const std::string& reason) { GTEST_SKIP() << reason; }

// gtest ends with 0 when the filter finds no case, so only the case's own line tells that it ran.
void TakeTheVerdict(const std::string& name, const qor::ProcessResult& child) {
  if (child.exit_code == kDriverMissing) return Skip(child.output);
  const bool passed = child.output.find("[       OK ] " + name + " ") != std::string::npos;
  const bool skipped = child.output.find("[  SKIPPED ] " + name + " ") != std::string::npos;
  if (child.exit_code == 0 && skipped) return Skip("skipped on the newer driver:\n" + child.output);
  if (child.exit_code == 0 && passed) return;
  ADD_FAILURE() << name << " did not pass on the newer driver (exit code " << child.exit_code
                << "):\n"
                << child.output;
}

}  // namespace

std::string NewerDriverLauncher() {
  return (fs::path(SourceDir()) / "scripts/with-newer-driver").native();
}

bool HasTheNewerDriver() {
  return qor::RunProcess({.arguments = {NewerDriverLauncher(), "true"},
                          .capture_output = true,
                          .merge_errors = true})
             ->exit_code != kDriverMissing;
}

bool UnderTheNewerLoader() {
  const fs::path executable = qor::OwnExecutable();
  return executable.filename().native().starts_with("ld-linux") &&
         fs::exists(executable.parent_path() / "libvulkan_lvp.so");
}

// The newer driver is the one whose description lies in the loader's own tree.
bool OnTheNewerDriver() {
  if (!UnderTheNewerLoader()) return false;
  const fs::path tree = fs::path(qor::OwnExecutable()).parent_path().parent_path().parent_path();
  return qor::GetEnv("VK_ICD_FILENAMES").value_or("").starts_with(tree.native() + "/");
}

// The loader hands the program its path as the program's first argument.
std::string OwnProgram() {
  if (!UnderTheNewerLoader()) return qor::OwnExecutable();
  return fs::absolute(program_invocation_name).native();
}

void PrintTo(Driver driver, std::ostream* out) {
  *out << (driver == Driver::kSystem ? "the system's driver" : "the newer driver");
}

std::vector<std::string> NewestLayerLauncher(Driver driver) {
  if (driver == Driver::kNewer) return {NewerDriverLauncher(), kLoaderBeside};
  return {NewerDriverLauncher(), kSystemDriver, kLoaderBeside};
}

bool RunHereOnTheNewerDriver() {
  if (OnTheNewerDriver()) return true;
  if (qor::GetEnv(kChildMark)) {
    ADD_FAILURE() << "started through scripts/with-newer-driver, the case is not on its driver";
    return false;
  }
  const std::string name = CurrentCase();
  TakeTheVerdict(name, RunInAChild(name));
  return false;
}

void RestartUnderTheNewestLayer() {
  if (UnderTheNewerLoader() || qor::GetEnv(kLayerMissing)) return;
  std::vector<std::string> arguments{NewerDriverLauncher(), kSystemDriver, qor::OwnExecutable()};
  for (std::string& argument : qor::OwnArguments()) arguments.push_back(std::move(argument));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  execv(pointers.front(), pointers.data());
  std::fprintf(stderr, "%s could not be started (%s): the system's own layer checks this program\n",
               pointers.front(), std::strerror(errno));
}

}  // namespace test
