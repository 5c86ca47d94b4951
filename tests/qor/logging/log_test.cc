#include "qor/logging/log.h"

#include <gmock/gmock.h>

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
  EXPECT_FALSE(OpenLogFile(dir.Write("file", "") / "game.log"));
  ASSERT_TRUE(OpenLogFile(dir / "logs/game.log"));
  QOR_GPU_LOG_WARN("{:08X}", 255);
  EXPECT_THAT(dir.Read("logs/game.log"),
              testing::ContainsRegex(R"(\[gpu\] \[warning\].* 000000FF)"));
}

}  // namespace
}  // namespace qor
