/*
 * Checks that log lines are filtered by level before their arguments are evaluated, reach the file
 * promptly, and survive another writer on the same file.
 */
#include "qor/logging/log.h"

#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/logging/log_output.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace qor {
namespace {

TEST(Log, ALineBelowTheLevelIsNotEvenEvaluated) {
  const test::LogCapture log;
  int evaluated = 0;
  QOR_LOG_DEBUG("hidden {}", ++evaluated);
  QOR_LOG_INFO("shown {}", ++evaluated);
  EXPECT_THAT(log.lines(), testing::ElementsAre("shown 1"));
}

TEST(Log, TheFileHoldsALineAsSoonAsItIsLogged) {
  const test::TempDir dir;
  // The parent is a regular file, so no log can be created below it. The next path succeeds
  // although its folder is missing.
  EXPECT_FALSE(OpenLogFile(dir.Write("file", "") / "game.log"));
  ASSERT_TRUE(OpenLogFile(dir / "logs/game.log"));
  QOR_GPU_LOG_WARN("{:08X}", 255);
  // Read without a flush, unlike the test below.
  EXPECT_THAT(dir.Read("logs/game.log"),
              testing::ContainsRegex(R"(\[gpu\] \[warning\].* 000000FF)"));
}

TEST(Log, AContinuedFileKeepsWhatAnotherWriterAddsMeanwhile) {
  const test::TempDir dir;
  const std::filesystem::path path = dir / "game.log";
  dir.Write("game.log", "earlier run\n");
  ASSERT_TRUE(OpenLogFile(path, LogFileStart::kContinue));
  QOR_LOG_INFO("first line");
  FlushLog();
  // The run before this one goes on writing until it has quit.
  filesystem::UniqueFile other = filesystem::OpenFile(path, "a");
  std::fputs("earlier run's last line\n", other.get());
  other.reset();
  // This line must land after the other writer's; writing at a remembered offset would overwrite
  // it.
  QOR_LOG_INFO("second line");
  FlushLog();
  EXPECT_THAT(
      dir.Read("game.log"),
      testing::ContainsRegex("^earlier run\n.*first line\nearlier run's last line\n.*second line"));

  // Without kContinue, opening empties the file.
  ASSERT_TRUE(OpenLogFile(path));
  FlushLog();
  EXPECT_EQ(dir.Read("game.log"), "");
}

}  // namespace
}  // namespace qor
