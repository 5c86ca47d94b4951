// The sample title's vehicle seen from its seat through the real hooks and renderer, while the
// renderer runs well behind the game.

#include <gmock/gmock.h>

#include <regex>
#include <string>

#include "tests/support/title_window/title_window.h"

namespace {

using test::Renderer;
using test::TitleWindow;

constexpr char kReport[] = "[prismark] D154: draws of models at the eye ";

struct AtTheEye {
  int drawn = -1, moved = -1;
};

// The counts of the n-th report, which the renderer gives every 10 s.
AtTheEye ReportAt(const std::string& output, int n) {
  size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) at = output.find(kReport, at == std::string::npos ? 0 : at + 1);
  std::smatch match;
  const std::string line = output.substr(at, output.find('\n', at) - at);
  if (!std::regex_search(line, match,
                         std::regex("eye (\\d+), moved onto the frame's camera (\\d+)")))
    return {};
  return {std::stoi(match[1]), std::stoi(match[2])};
}

// Software drawing at this size takes far longer for a frame than the game takes to note where
// its camera is, so the camera's notes must reach the draws of their own frame however late.
TEST(AttachedTitle, TheVehicleSeenFromItsSeatMovesWithTheCameraHoweverSlowTheFrames) {
  TitleWindow run(Renderer::kNative, "skip_menus\nseat driver",
                  "cvar.window_width = 1920\ncvar.window_height = 810\n");
  // The first report may count draws of the frames before the first note.
  ASSERT_TRUE(run.program().WaitFor(kReport, 2));
  const AtTheEye second = ReportAt(run.program().output(), 2);
  EXPECT_GT(second.drawn, 0);
  EXPECT_GE(second.moved, second.drawn - 1) << second.drawn << " drawn at the eye";
}

}  // namespace
