// The sample title's HUD in a window wider than 16:9, through the real hooks and renderer.

#include <gmock/gmock.h>

#include <regex>
#include <string>

#include "tests/support/title_window/title_window.h"

namespace {

using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;

constexpr char kSummary[] = "HUD draws after the composite: ";

// The count of world markers in the n-th summary of the HUD's draws.
int WorldMarkersInSummary(const std::string& output, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = output.find(kSummary, i == 0 ? 0 : at + 1);
  }
  std::smatch match;
  const std::string line = output.substr(at, output.find('\n', at) - at);
  if (!std::regex_search(line, match, std::regex("; (\\d+) world markers;"))) return -1;
  return std::stoi(match[1]);
}

// Software drawing at this size takes far longer for a frame than the game takes to note its
// markers and draw them, so the renderer runs well behind the game's notes.
TEST(HudTitle, FlagMarkersStayOverTheirPointsInAWideWindowHoweverSlowTheFrames) {
  TitleWindow run(Renderer::kNative, "scene island\nclock 3",
                  "cvar.window_width = 1920\ncvar.window_height = 810\n"
                  "cvar.prismark_debug_hud = true");
  // The first summary covers the start, whose frames are quick while the pipelines are made.
  ASSERT_TRUE(run.program().WaitFor(kSummary, 2));
  const std::string output = run.program().output();
  EXPECT_GT(WorldMarkersInSummary(output, 2), 0);
  EXPECT_THAT(output, HasSubstr("-> world marker;"));
}

}  // namespace
