/*
 * Runs ALU instructions as translated SPIR-V shaders and checks what they compute. Hand-worked
 * rows go through one helper, which loads their inputs as constants, wraps the text in moves and
 * compares o0. Kills are observed through the color that a surviving pixel writes. The last test
 * runs no shader and looks at the translator's verdict and its first error.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/qor/graphics/shader/worked_results.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;
using test::IsFloat4;
using test::kNan;

// The interpreter's tests hold it to the same results.
void CheckOnDriver(std::span<const test::AluCase> cases) {
  test::ShaderRunner runner;
  // A value thus tells which constant a relative address reached. c0 becomes zeros, which the
  // wrapper text copies into r0.
  for (uint32_t i = 0; i < runner.vertex_constants.size(); ++i) {
    runner.vertex_constants[i].fill(static_cast<float>(i));
  }
  for (const test::AluCase& row : cases) {
    // Replaces c1 to c3 in full, so no input carries over from the row before.
    std::ranges::copy(std::array{row.a, row.b, row.c}, &runner.vertex_constants[1]);
    const std::string text =
        fmt::format("mov r0, c0; mov r1, c1; mov r2, c2; mov r3, c3; {}; mov o0, r0", row.text);
    EXPECT_THAT(runner.Evaluate(text)[0], IsFloat4(row.expected)) << row.text;
  }
}

TEST(SpirvAlu, ComputesEveryVectorOperation) { CheckOnDriver(test::kVectorCases); }

TEST(SpirvAlu, ComputesEveryScalarOperation) { CheckOnDriver(test::kScalarCases); }

TEST(SpirvAlu, HasItsOwnRulesForNanAndForKillsInVertexShaders) {
  // max4 passes over the NaNs in {NaN, 3, NaN, 2}. A NaN fails setp_ge, which writes 1 and leaves
  // p0 false. kill_eq writes 0 in a vertex shader even though its operands are equal.
  constexpr test::AluCase kCases[] = {
      {"max4 r0.x, r1; mins r0.y, r1.xy; maxas r0.z, r1.xy", {3, 3, 3}, {kNan, 3, kNan, 2}},
      {"setp_ge r0.x, r1.x; (p0) mov r0.y, c9; setp_gt r0.z, r1.x", {1, 0, 1}, {kNan}},
      {"mov r0, c9; kill_eq r0.x, r1, r1; kills_eq r0.y, r1.x", {0, 0, 9, 9}},
  };
  CheckOnDriver(kCases);
}

TEST(SpirvAlu, KillsThePixelsThatMeetTheCondition) {
  struct Case {
    const char* text;
    Float4 kills;
    Float4 spares;
  };
  // The rows need c1 to be zero. One passing component is enough to kill. A NaN passes none of eq,
  // gt and ge, but it does pass ne.
  constexpr Case kCases[] = {
      {"kill_eq r0._, c0, c1", {1, 1, 1, 0}, {1, 1, 1, kNan}},
      {"kill_gt r0._, c0, c1", {0, 0, 1, 0}, {0, -1, 0, kNan}},
      {"kill_ge r0._, c0, c1", {-1, 0, -1, -1}, {-1, -1, -1, kNan}},
      {"kill_ne r0._, c0, c1", {kNan}, {-0.0f}},
      {"kills_eq r0._, c0.x", {0}, {1}},
      {"kills_gt r0._, c0.x", {1}, {0}},
      {"kills_ge r0._, c0.x", {0}, {-1}},
      {"kills_ne r0._, c0.x", {kNan}, {0}},
      {"kills_one r0._, c0.x", {1}, {2}},
  };
  test::ShaderRunner runner;
  // The color of a surviving pixel; a killed one reads back as 0.
  runner.pixel_constants[2].fill(1.0f);
  for (const Case& row : kCases) {
    const test::SpirvModule shader =
        test::TranslatePixelShader(runner.config, fmt::format("{}; mov oC0, c2", row.text));
    runner.pixel_constants[0] = row.kills;
    EXPECT_EQ(runner.Shade(shader)[0][0], 0.0f) << row.text;
    runner.pixel_constants[0] = row.spares;
    EXPECT_EQ(runner.Shade(shader)[0][0], 1.0f) << row.text;
  }
}

TEST(SpirvAlu, UnknownOperationsMakeTheTranslationInvalid) {
  // A null message marks a row that must translate: opcode_30 does with an empty mask, while
  // opcode_41 is an error even then. One translator takes the rows in order, so the last row also
  // shows that earlier errors don't stick.
  const std::pair<const char*, const char*> kCases[] = {
      {"opcode_30 r0", "Unknown ALU vector operation"},
      {"opcode_31 r0.w", "Unknown ALU vector operation"},
      {"opcode_41 r0._", "Unknown ALU scalar operation"},
      {"opcode_51 r0.x", "Unknown ALU scalar operation"},
      {"opcode_63 r0.x", "Unknown ALU scalar operation"},
      {"opcode_30 r0._", nullptr},
  };
  SpirvShaderTranslator translator({.features = SpirvFeatures(true)});
  for (const auto& [text, message] : kCases) {
    const auto shader = test::MakeSpirvShader(xenos::ShaderType::kVertex, text);
    Shader::Translation& translation = *shader->GetOrCreateTranslation(0);
    ASSERT_EQ(translator.TranslateAnalyzedShader(translation), !message) << text;
    if (message) {
      EXPECT_EQ(translation.errors().at(0).message, message);
    }
  }
}

}  // namespace
}  // namespace qor::graphics
