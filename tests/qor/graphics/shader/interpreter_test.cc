/*
 * Runs short assembled shaders in the interpreter and compares r0, or the exports, with results
 * worked out beforehand. The fixture is itself the export sink and owns the registers and guest
 * memory that the interpreter reads. A test sets up constants, loops or a vertex buffer first,
 * then calls Run, which assembles the text, clears r0 and executes.
 */
#include "qor/graphics/shader/interpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sample/shader_assembler/assembler.h"
#include "tests/qor/graphics/shader/worked_results.h"

namespace qor::graphics {
namespace {

using test::Float4;
using test::IsFloat4;
using test::kNan;
using testing::ElementsAre;

class InterpreterTest : public testing::Test, public ShaderInterpreter::ExportSink {
 protected:
  struct Exported {
    uint32_t export_register;
    Float4 values;
    uint32_t mask;
    bool operator==(const Exported&) const = default;
  };

  InterpreterTest() {
    // The size is the last index that can be read, so 255 opens all of c0 to c255. Each constant
    // holds its own number, which lets a result show which one was read.
    registers_.Set(reg::SQ_VS_CONST{.size = 255});
    for (uint32_t i = 0; i < xenos::kFloatConstantCount; ++i) {
      const auto number = static_cast<float>(i);
      registers_.Set(regno::FloatConstant(i), Float4{number, number, number, number});
    }
    interpreter_.SetExportSink(this);
  }

  void Export(ucode::ExportRegister target, const float* values, uint32_t mask) override {
    exports_.push_back({static_cast<uint32_t>(target),
                        std::to_array({values[0], values[1], values[2], values[3]}), mask});
  }

  // Gives r0, which starts as zeros.
  Float4 Run(std::string_view text, xenos::ShaderType type = xenos::ShaderType::kVertex) {
    const std::vector<uint32_t> words = sample::AssembleShader(text);
    interpreter_.SetShader(type, words);
    // Only r0 is cleared. Check and the fetch tests put inputs in other temporaries before they
    // call Run, and these have to survive.
    interpreter_.temporaries()[0] = {};
    interpreter_.Execute();
    return interpreter_.temporaries()[0];
  }

  void Check(const test::AluCase& row) {
    // Each input goes into both c1 to c3 and r1 to r3, so a row's text may read it from either
    // place.
    for (uint32_t i = 1; const Float4& input : {row.a, row.b, row.c}) {
      registers_.Set(regno::FloatConstant(i), input);
      interpreter_.temporaries()[i++] = input;
    }
    EXPECT_THAT(Run(row.text), IsFloat4(row.expected)) << row.text;
  }

  void SetLoop(uint32_t index, xenos::LoopConstant loop) {
    registers_.Set(regno::kLoopConstants.first + index, loop);
  }

  void SetBuffer(uint32_t address, uint32_t size, xenos::Endian endian = {}) {
    registers_.Set(
        regno::VertexFetchConstant(4),
        xenos::yu_gpu_vertex_fetch_t{.address = address, .endian = endian, .size = size});
  }

  RegisterFile registers_;
  // Each word holds its own word address, so a fetched value tells where it came from.
  std::array<uint32_t, 16> memory_ = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Declared after registers_ and memory_ because it is initialised from them.
  ShaderInterpreter interpreter_{
      registers_, {reinterpret_cast<const uint8_t*>(memory_.data()), sizeof(memory_)}};
  std::vector<Exported> exports_;
};

TEST_F(InterpreterTest, ComputesEveryOperation) {
  for (const test::AluCase& row : test::kVectorCases) Check(row);
  for (const test::AluCase& row : test::kScalarCases) Check(row);
}

TEST_F(InterpreterTest, HasItsOwnRulesForDenormalsKillsAndTextures) {
  // Denormals become zeros that keep their sign, and a kill writes its result without stopping the
  // shader. A fetched texture component reads as 0, while the constant 1 is written and the masked
  // z keeps its 9. opcode_41 repeats the last scalar result, 9, though movs stored it nowhere.
  constexpr test::AluCase kCases[] = {
      {"mov r0, r1", {0, -0.0f}, {1e-40f, -1e-40f}},
      {"kill_gt r0.x, r1, r2; kill_ge r0.y, r2, r1; kill_ne r0.z, r2, r2; kill_eq r0.w, r1, r2",
       {1, 1, 0, 1},
       {0, 0, 1}},
      {"kills_one r0.x, r1.x; kills_eq r0.y, r1.x; kills_ge r0.z, -r1.x; kills_gt r0.w, r1.x",
       {1, 0, 0, 1},
       {1}},
      {"mov r0, c9; tfetch2D r0.x1_0, r1, tf0", {0, 1, 9, 0}},
      {"maxas r0._, r1.xx; mov r0.x, c[255+a0]; setp_ge r0.y, r1.x; (p0) mov r0.z, c9",
       {0, 0, 9},
       {kNan}},
      {"opcode_30 r0.x; movs r0._, c9.x; opcode_41 r0.y", {0, 9}},
  };
  for (const test::AluCase& row : kCases) Check(row);
}

TEST_F(InterpreterTest, RunsLoopsWithTheirIndex) {
  SetLoop(0, {.count = 5, .start = 3, .step = -2});
  SetLoop(1, {.count = 0, .start = 100});
  SetLoop(2, {.count = 2, .start = 1, .step = 1});
  // c[20+aL] holds 20 + aL, so subtracting 20 gives the index of each turn. Loop i1 has a count of
  // 0, so its body exports nothing and its start of 100 does not disturb the outer index.
  Run("loop i0; loop i1; mov o1, c9; endloop i1; mov o0.x, c[20+aL]; endloop i0");
  std::vector<float> indexes;
  for (const Exported& exported : exports_) indexes.push_back(exported.values[0] - 20);
  EXPECT_THAT(indexes, ElementsAre(3, 1, -1, -3, -5));

  // The predicated endloop leaves the loop once p0 is set, which happens when r0.x reaches 2. All
  // five turns would give 5.
  EXPECT_EQ(
      Run("loop i0; add r0.x, r0, c1; sge r1, r0, c2; setp_ne r1._, r1.x; (p0) endloop i0")[0], 2);
  // The fifth level is skipped.
  EXPECT_THAT(Run("loop i2; loop i2; loop i2; loop i2; add r0.x, r0, c1; loop i2; mov r0.y, c1;"
                  "endloop i2; endloop i2; endloop i2; endloop i2; endloop i2"),
              ElementsAre(16, 0, 0, 0));
  // Register numbers wrap at 64: with aL at 1 and 2 the writes go to r0 and r1, so r0.y becomes 1
  // + 2 = 3.
  EXPECT_THAT(Run("loop i2; mov r[63+aL], c[0+aL]; endloop i2; add r0.y, r0, r1"),
              ElementsAre(1, 3, 1, 1));
}

TEST_F(InterpreterTest, FollowsConditionsCallsAndEnds) {
  registers_[regno::kBoolConstants.first + 1] = 1 << 5;
  EXPECT_THAT(Run("cexec b37; mov r0.x, c1; cexece !b37; mov r0.y, c1; cjmp b37, on; mov r0.z, c1;"
                  "on: (!p0) exece; mov r0.w, c1; exec; mov r0, c9"),
              ElementsAre(1, 0, 0, 1));
  // The fifth call is not taken.
  EXPECT_THAT(Run("call deeper; exece; mov r0.z, r0.y;"
                  "deeper: add r0.x, r0, c1; call deeper; add r0.y, r0, c2; ret"),
              ElementsAre(4, 8, 8, 0));
  // Execute has to return from an endless jump, with the results so far in place.
  EXPECT_THAT(Run("mov r0.x, c1; forever: jmp forever"), ElementsAre(1, 0, 0, 0));
  EXPECT_THAT(Run("add r0.x, r0, c1; ret"), ElementsAre(1, 0, 0, 0));
}

TEST_F(InterpreterTest, ExportsBothHalvesAndTheConstants) {
  // Both halves of the instruction arrive as one export. The constants 1 and 0 count as written,
  // so the mask is 15.
  Run("mov oPos.x1_0, c5; + movs oPos.z, c7.x; movs oPts.x, c2.x");
  EXPECT_THAT(exports_, ElementsAre(Exported{62, {5, 1, 7, 0}, 15}, Exported{63, {2}, 1}));
}

TEST_F(InterpreterTest, ReadsConstantsThroughTheStagesWindow) {
  registers_.Set(reg::SQ_PS_CONST{.base = 500, .size = 20});
  registers_.Set(reg::SQ_VS_CONST{.base = 100, .size = 11});
  constexpr const char* kText = "mov r0.x, c11; mov r0.y, c12";
  // The vertex window ends at c11, so c12 reads 0. The pixel window would allow c12, but 500 + 12
  // = 512 is past the last constant.
  EXPECT_THAT(Run(kText), ElementsAre(111, 0, 0, 0));
  EXPECT_THAT(Run(kText, xenos::ShaderType::kPixel), ElementsAre(511, 0, 0, 0));
}

TEST_F(InterpreterTest, DecodesEveryVertexFormat) {
  SetBuffer(0, 4, xenos::Endian::kSwapBytesIn32);
  const auto fetch = [&](const test::VertexFormatCase& row) {
    std::ranges::transform(row.words, memory_.begin(),
                           [](uint32_t word) { return __builtin_bswap32(word); });
    EXPECT_THAT(Run(std::string("vfetch_full r0, r0.x, vc4, ") + row.options),
                IsFloat4(row.expected))
        << row.options;
  };
  for (const test::VertexFormatCase& row : test::kVertexFormatCases) fetch(row);
  // This half-float format has no infinity: 0x7C00 decodes to 65536. The denormal 0x83FF becomes
  // -0.
  fetch({"DataFormat=FMT_16_16_FLOAT", {0x83FF7C00}, {65536, -0.0f}});
}

TEST_F(InterpreterTest, FetchesOnlyInsideTheBufferAndGuestMemory) {
  const auto fetch = [&](float index, const std::string& options) {
    const std::string format = ", DataFormat=FMT_32_32, NumFormat=integer";
    interpreter_.temporaries()[1][2] = index;
    return Run("vfetch_full r0.xy, r1.z, Stride=3, " + options + format +
               "; vfetch_mini r0.__xy, Offset=-2" + format);
  };
  SetBuffer(2, 10);
  // The buffer covers words 2 to 11. Index 1.5 is floored to 1, giving 2 + 1 * 3 = 5, and the mini
  // fetch reads two words earlier, at 3. Rounding turns 2.5 into 3 and gives word 11, after which
  // word 12 is outside and reads 0.
  EXPECT_THAT(fetch(1.5f, "vc4"), ElementsAre(5, 6, 3, 4));
  EXPECT_THAT(fetch(2.5f, "vc4, RoundIndex=true"), ElementsAre(11, 0, 9, 10));
  EXPECT_THAT(fetch(-0.5f, "vc4, Offset=2"), ElementsAre(0, 2, 0, 0));
  for (const float index : {kNan, 1e30f, 0x1p32f}) EXPECT_EQ(fetch(index, "vc4"), Float4());
  SetBuffer(15, 0xFFFFFF);
  EXPECT_THAT(fetch(0, "vc4"), ElementsAre(15, 0, 0, 0));
  registers_.Set(regno::VertexFetchConstant(96), xenos::yu_gpu_vertex_fetch_t{.size = 16});
  EXPECT_EQ(fetch(1, "vc96"), Float4());
}

}  // namespace
}  // namespace qor::graphics
