/*
 * Runs a title in a window with the verify or trace settings on and reads what the diagnostics
 * write to its log. Each test waits for a text in the log, copies the output at that point and
 * checks the copy, so text that arrives later is not seen by those checks. The verify tests look
 * at draw counts and state mismatches, first for a scene that must match fully and then with stray
 * writes added. The trace test counts the dumped calls by name and compares them with the same
 * frame's summary line.
 */
#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <string>

#include "qor/base/text.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"

namespace prismark {
namespace {

using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;

constexpr char kIsland[] = "scene island\nclock 3";

// The number of lines of the log that hold the text.
int LinesWith(const std::string& output, std::string_view text) {
  int count = 0;
  // Adds a bool for each line, so a line that holds the text twice still counts once.
  for (const std::string_view line : qor::Split(output, '\n'))
    count += line.find(text) != std::string_view::npos;
  return count;
}

TEST(DiagnosticsTitle, TheSamplesFramesMatchTheRebuiltStateFully) {
  TitleWindow run(Renderer::kNative, kIsland,
                  "cvar.prismark_verify = true\ncvar.prismark_verify_at = 30\n"
                  "cvar.prismark_verify_frames = 2\n");
  ASSERT_TRUE(run.program().WaitFor("verify: shaders with memexport"));
  const std::string output = run.program().output();
  EXPECT_THAT(output, HasSubstr("verify: capturing frames 30..31"));
  std::smatch found;
  // The dot does not match a line end, so both numbers come from one line. The match points into
  // output, which must therefore outlive found.
  ASSERT_TRUE(std::regex_search(
      output, found, std::regex("CPU draw calls (\\d+): .*executions per call: 1x:(\\d+)")));
  EXPECT_EQ(found[1], found[2]);
  // Without a lower bound, a run with no draws would pass the comparison above as 0 and 0.
  EXPECT_GT(std::stoi(found[1]), 100);
  EXPECT_THAT(output, HasSubstr(fmt::format("the GPU finished them")));
  EXPECT_THAT(output, HasSubstr(fmt::format("{} matched to a D3D draw call; {} of {} draw calls "
                                            "fully match the rebuilt state (100.0 %)",
                                            found[1].str(), found[1].str(), found[1].str())));
  // The library's own clears are draws that no draw call made.
  EXPECT_THAT(output, testing::ContainsRegex("unmatched draw packets by the call that wrote "
                                             "them:\n    ClearF \\(prim 8"));
  EXPECT_THAT(output, Not(HasSubstr("written outside any hooked call")));
  for (const char* none : {"render state mismatches: none",
                           "vertex fetch mismatches (constants "
                           "the VS reads): none",
                           "bool constant mismatches: none", "first mismatch of"}) {
    // string_view compares the characters, where two const char pointers would compare addresses.
    // The last text must be on no line, the others on exactly one.
    EXPECT_EQ(LinesWith(output, none), std::string_view(none) == "first mismatch of" ? 0 : 1)
        << none;
  }
}

// The title writes a point size and a draw behind the hooks, between its scene and its HUD, and the
// command processor follows them.
TEST(DiagnosticsTitle, NamesTheStateAndTheDrawsThatTheGameWroteBehindTheHooks) {
  TitleWindow run(Renderer::kNative, std::string(kIsland) + "\nstray_state",
                  "cvar.prismark_verify = true\ncvar.prismark_verify_at = 30\n"
                  "cvar.prismark_verify_frames = 2\n");
  ASSERT_TRUE(run.program().WaitFor("verify: shaders with memexport"));
  const std::string output = run.program().output();
  // The HUD's draws see the size that the library's copy lacks; the scene's draws come before it.
  EXPECT_THAT(output,
              testing::ContainsRegex("render state mismatches:\n    PA_SU_POINT_SIZE\\(2280\\) "
                                     "x[1-9][0-9]* \\(e.g. #[0-9]+ cpu=0x80008 gpu=0x100010\\)\n"));
  EXPECT_THAT(output, Not(HasSubstr("(100.0 %)")));
  // The line end after x2 keeps x20 from matching. Two frames are captured, with one stray draw in
  // each.
  EXPECT_THAT(output, HasSubstr("\n    written outside any hooked call x2\n"));
  EXPECT_THAT(output,
              testing::ContainsRegex(
                  "draw packets written outside any hooked call, first addresses: 0x[0-9a-f]+ "
                  "0x[0-9a-f]+\n"));
}

// Of the lines of one dumped frame, how many each call has.
std::map<std::string, int> DumpedCalls(const std::string& output) {
  std::map<std::string, int> calls;
  // The run of spaces takes in the indent of nested calls, so they count too. The search covers
  // the whole output, so two dumped frames would be added together.
  const std::regex line("\\[prismark\\] #\\d+ +(\\w+) ");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    ++calls[(*it)[1]];
  }
  return calls;
}

// The summary's counts, engine and internal ones together.
std::map<std::string, int> SummedCalls(const std::string& summary) {
  std::map<std::string, int> calls;
  // An entry such as Foo=5+2i+3t gives 5 + 2 = 7: the optional group needs the i, so the count of
  // other threads is left out.
  const std::regex entry(" (\\w+)=(\\d+)(?:\\+(\\d+)i)?");
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), entry);
       it != std::sregex_iterator(); ++it) {
    // The group for internal calls may be unmatched, and std::stoi throws on an empty string.
    calls[(*it)[1]] = std::stoi((*it)[2]) + ((*it)[3].matched ? std::stoi((*it)[3]) : 0);
  }
  return calls;
}

TEST(DiagnosticsTitle, TheTraceDumpsEachCallThatItCountsAtTheFrameOrOnTheKey) {
  TitleWindow run(Renderer::kNative, kIsland,
                  "cvar.prismark_trace = true\ncvar.prismark_trace_dump_at = 20\n"
                  "cvar.prismark_trace_interval = 0\n");
  ASSERT_TRUE(run.program().WaitFor("trace: end of dumped frame 20"));
  const std::string output = run.program().output();
  const std::regex summary_line(
      "trace frame 20 \\(engine\\+internal\\(i\\)\\+other threads\\(t\\)\\):"
      "([^\n]*)");
  std::smatch summary;
  ASSERT_TRUE(std::regex_search(output, summary, summary_line));
  const std::map<std::string, int> dumped = DumpedCalls(output);
  // The maps are equal only if names and counts both agree, so a name that the summary listed with
  // 0 would fail here.
  EXPECT_EQ(dumped, SummedCalls(summary[1]));
  EXPECT_EQ(dumped.at("Present"), 1);
  EXPECT_GT(dumped.at("DrawIndexedVertices"), 20);
  int lines = 0;
  for (const auto& [call, count] : dumped) lines += count;
  EXPECT_THAT(output, HasSubstr(fmt::format("end of dumped frame 20 ({} calls)", lines)));
  // Nested calls are indented, and each draw carries the device's state.
  EXPECT_THAT(output, testing::ContainsRegex("#[0-9]+   SetViewport viewport=0x[0-9a-f]+ -> "));
  EXPECT_THAT(output, testing::ContainsRegex("DrawIndexedVertices prim=0x4 [^\n]* \\| vs=0x"));
  EXPECT_EQ(LinesWith(output, "trace frame "), 1);

  const std::string window = run.FindWindow();
  test::Xdotool({"windowfocus", "--sync", window});
  test::Xdotool({"key", "F9"});
  // The first dump is already in the log, so the wait is for the second. The output is read anew
  // below because the earlier copy predates the key.
  ASSERT_TRUE(run.program().WaitFor("trace: end of dumped frame", 2));
  EXPECT_EQ(LinesWith(run.program().output(), "trace: dumping frames"), 2);
}

}  // namespace
}  // namespace prismark
