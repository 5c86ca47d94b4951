/*
 * Compiles small GLSL sources into SPIR-V words and checks the stage that each module was built
 * for, and that a failing source gives an empty result and one log line.
 */
#include "prismark/gfx/glsl.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace prismark {
namespace {

// The execution model of the module's entry point.
int ModelOf(const std::vector<uint32_t>& words) {
  constexpr uint32_t kOpEntryPoint = 15;
  // Instructions follow a header of five words; the upper half of an instruction's first word is
  // its length in words and the lower half its opcode, so adding the length reaches the next one.
  for (size_t i = 5; i < words.size(); i += words[i] >> 16) {
    if ((words[i] & 0xFFFF) == kOpEntryPoint) return words[i + 1];
  }
  return -1;
}

TEST(CompileGlsl, CompilesEachStageWithoutAVersionLine) {
  // The bare value 3 is expected to compile as Pixel does, to model 4.
  const std::pair<GlslStage, int> cases[]{
      {GlslStage::Vertex, 0}, {GlslStage::Pixel, 4}, {GlslStage::Compute, 5}, {GlslStage{3}, 4}};
  for (const auto& [stage, model] : cases) {
    // The view ends before the text does.
    const auto words = CompileGlsl(stage, std::string_view("void main() {} !", 14), "empty");
    EXPECT_EQ(ModelOf(words), model);
  }
}

TEST(CompileGlsl, LogsOneLineForAFailure) {
  const std::pair<const char*, const char*> cases[]{
      {"void main() { oops }", "[prismark] GLSL bad: "},
      {"#extension GL_GOOGLE_include_directive : require\n#include \"/dev/null\"\nvoid main() {}",
       "[prismark] GLSL bad: "},
      {"void other() {}", "[prismark] GLSL bad (link): "},
  };
  for (const auto& [source, line] : cases) {
    const test::LogCapture log;
    EXPECT_TRUE(CompileGlsl(GlslStage::Pixel, source, "bad").empty());
    EXPECT_EQ(log.Count(line), 1) << source;
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

}  // namespace
}  // namespace prismark
