// Control flow, operands and results, run on the device.
#include <gtest/gtest.h>

#include <random>

#include "qor/graphics/shader/interpreter.h"
#include "sample/shader_assembler/assembler.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::Float4;

// Each test starts with a fresh runner, then sets the loop constants and memory that its program
// needs before it calls Evaluate.
class SpirvControlFlow : public testing::Test {
 protected:
  // Constant i is (i, i, i, i).
  SpirvControlFlow() {
    for (uint32_t i = 0; i < runner_.vertex_constants.size(); ++i) {
      runner_.vertex_constants[i].fill(static_cast<float>(i));
    }
  }

  void SetLoop(uint32_t index, xenos::LoopConstant loop) {
    runner_.bool_loop.loop_constants[index] = ToWord(loop);
  }

  test::ShaderRunner runner_;
};

TEST_F(SpirvControlFlow, LoopsCountAsWorkedByHand) {
  SetLoop(0, {.count = 5, .start = 3, .step = -2});
  // A count of zero skips the body, and the start of 50 must not leak into the aL of the loop
  // around it.
  SetLoop(1, {.count = 0, .start = 50});
  // The start of 40 shows that the repeating loop inside ignores its own start of 3. Its two runs
  // add 180 and 185, which makes the 365 in r1.z.
  SetLoop(30, {.count = 2, .start = 40, .step = 1});
  const auto outputs = runner_.Evaluate(R"(
      // aL is 3, 1, -1, -3, -5: each step appends the digit aL + 6. The skipped loop changes nothing.
      loop i0
        loop i1; add r1.y, r1, c1; endloop i1
        mul r1.x, r1, c10;  add r1.x, r1, c[6+aL]
      endloop i0
      // A repeating loop starts from the enclosing aL: 40 + 38 + ... + 32, then 41 + ... + 33.
      loop i30
        loop i0, Repeat=true; add r1.z, r1, c[0+aL]; endloop i0
      endloop i30
      loop i0
        add r1.w, r1, c1;  add r2.x, r1.w, -c3;  setp_ge r2.y, r2.x
      (p0) endloop i0
      // An end without its start runs once.
      again: add r3.x, r3, c1;  endloop i0, again
      mov o0, r1;  mov o1, r3)");
  // w is 3 and not 5 because the predicated endloop leaves the loop once p0 is true, which happens
  // when r1.w - 3 reaches 0.
  EXPECT_EQ(outputs[0], (Float4{97531, 0, 365, 3}));
  EXPECT_EQ(outputs[1][0], 1);
}

TEST_F(SpirvControlFlow, RelativeAddressesOutOfRangeReadZeroAndWriteNothing) {
  // With aL at 200, c[55+aL] is c255, the last one in range, and c[56+aL] is one past it.
  SetLoop(0, {.count = 1, .start = 200});
  // Nonzero, so that an out-of-range read that fell back to c0 would show 7 instead of 0.
  runner_.vertex_constants[0] = {7, 7, 7, 7};
  // r0 and r63 both hold 5, so a stray write of c9 that landed in either would change the sum of
  // 10 in o5. a0 becomes -3, which puts c[2+a0] below the range and makes c[4+a0] c1.
  const auto outputs = runner_.Evaluate(R"(
      mov r0, c5;  mov r63, c5
      loop i0
        mov o0, c[55+aL];  mov o1, c[56+aL];  mov o2, r[1+aL];  mov r[1+aL], c9
      endloop i0
      maxas r1._, -c3.xx
      mov o3, c[2+a0];  mov o4, c[4+a0];  add o5, r0, r63)");
  const std::array expected{255, 0, 0, 0, 1, 10};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(outputs[i][3], expected[i]) << i;
}

TEST_F(SpirvControlFlow, ResultsKeepMaskSwizzleAndSaturation) {
  runner_.vertex_constants[7] = {-1.5f, 0.25f, 3, -4};
  runner_.memory()[0] = std::bit_cast<uint32_t>(11.0f);
  runner_.memory()[3] = std::bit_cast<uint32_t>(44.0f);
  // In a destination mask, 0 and 1 write that number and _ leaves the component alone. For the
  // fetch, w1_x puts word 3 in x and 1 in y, keeps the 5 from c5 in z, and puts word 0 in w.
  const auto outputs = runner_.Evaluate(R"(
      mov r1, c200;  mov r1.xw, c7.wzyx;  mov o0, r1
      mov_sat o1, c7
      mov o2.10zw, -c_abs[7].xxxy
      mov r2, c5;  vfetch_full r2.w1_x, r0.x, vc0, DataFormat=FMT_32_32_32_32_FLOAT;  mov o4, r2)");
  EXPECT_EQ(outputs[0], (Float4{-4, 200, 200, -1.5f}));
  EXPECT_EQ(outputs[1], (Float4{0, 0.25f, 1, 0}));
  EXPECT_EQ(outputs[2], (Float4{1, 0, -1.5f, -0.25f}));
  EXPECT_EQ(outputs[4], (Float4{44, 1, 5, 11}));
}

// Programs that end, and whose arithmetic is exact and depends on the order of its steps.
class ProgramGenerator {
 public:
  explicit ProgramGenerator(uint32_t seed) : random_(seed) {}

  // Meant for one call per object, since text_ keeps growing. The closing exec has no condition,
  // so r1 to r4 are exported whichever path the program took.
  std::string Generate() {
    AddBlock(0, 12);
    return text_ + "exec\nmov o0, r1; mov o1, r2; mov o2, r3; mov o3, r4";
  }

 private:
  // Gives 0 to count - 1, so count must not be zero.
  uint32_t Pick(uint32_t count) { return random_() % count; }
  const char* Predicate() { return Pick(2) ? "(p0)" : "(!p0)"; }
  // The multiples of 37 are b0, b37, b74 and b111, one in each 32-bit word of the bool constants.
  std::string BoolConstant() { return fmt::format("{}b{}", Pick(2) ? "!" : "", 37 * Pick(4)); }

  void AddInstruction(uint32_t depth) {
    const char* const prefix = Pick(3) == 0 ? Predicate() : "";
    // r1 to r4 are the registers exported at the end; r5 below is a scratch destination.
    const uint32_t target = 1 + Pick(4);
    const std::string source = fmt::format("r{}.{}", 1 + Pick(4), "xyzw"[Pick(4)]);
    const std::string options[] = {
        fmt::format("add r{}.{}, {}, c{}", target, "xyzw"[Pick(4)], source, 1 + Pick(9)),
        fmt::format("add r{0}, -r{0}.yzwx, c[{1}+a0]", target, 10 + Pick(9)),
        fmt::format("maxas r5._, c{}.xx", Pick(6)),
        fmt::format("setp_gt r5.x, {}", source),
        fmt::format("add r{0}, r{0}, c[{1}+aL]", target, 20 + Pick(9)),
        fmt::format("add r[1+aL].x, -{}, r[0+aL].y", source)};
    // The last two options use aL and are left out at depth 0, outside any loop. With the loop
    // constants the test sets, aL is 1 to 3 in a running body, so r[1+aL] and r[0+aL] stay within
    // r1 to r4.
    text_ += fmt::format("{} {}\n", prefix, options[Pick(depth == 0 ? 4 : 6)]);
  }

  void AddClause(const std::string& opening, uint32_t depth) {
    text_ += opening + "\n";
    // Starting from a random i gives one to three instructions, so a clause is not left empty.
    for (uint32_t i = Pick(3); i < 3; ++i) AddInstruction(depth);
  }

  // The number of passes comes from a constant that the program can't change, so loops end; a
  // predicated endloop may end them sooner.
  void AddLoop(uint32_t depth) {
    const uint32_t constant = Pick(4);
    text_ += fmt::format("loop i{}\n", constant);
    AddBlock(depth + 1, 3);
    text_ += fmt::format("{} endloop i{}\n", Pick(3) == 0 ? Predicate() : "", constant);
  }

  // Jumps go forward over one block to a label in the same loop body, so they can't form a cycle.
  // The counter keeps label names distinct when the skipped block holds jumps of its own.
  void AddJump(uint32_t depth) {
    const std::string label = fmt::format("skip{}", labels_++);
    const std::string jumps[] = {"jmp", fmt::format("{} jmp", Predicate()),
                                 fmt::format("cjmp {},", BoolConstant())};
    text_ += fmt::format("{} {}\n", jumps[Pick(3)], label);
    AddBlock(depth, 1);
    text_ += label + ":\n";
  }

  void AddBlock(uint32_t depth, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t kind = Pick(7);
      // Loops nest at most three deep. At that depth a draw of 0 falls through to the predicated
      // exec at the end.
      if (kind == 0 && depth < 3) {
        AddLoop(depth);
      } else if (kind == 1) {
        AddJump(depth);
      } else if (kind == 2) {
        AddClause("cexec " + BoolConstant(), depth);
      } else {
        AddClause(kind <= 4 ? fmt::format("{} exec", Predicate()) : "exec", depth);
      }
    }
  }

  std::mt19937 random_;
  std::string text_;
  uint32_t labels_ = 0;
};

struct Interpreted : ShaderInterpreter::ExportSink {
  // The whole program runs during construction, on the runner's own constants, so the results are
  // ready when the constructor returns.
  Interpreted(const test::ShaderRunner& runner, std::string_view text) {
    RegisterFile registers;
    registers.Set(reg::SQ_VS_CONST{.size = 255});
    registers.Set(regno::FloatConstant(0), runner.vertex_constants);
    registers.Set(regno::kBoolConstants.first, runner.bool_loop);
    const std::vector<uint32_t> words = sample::AssembleShader(text);
    ShaderInterpreter interpreter(registers, {});
    interpreter.SetExportSink(this);
    interpreter.SetShader(xenos::ShaderType::kVertex, words);
    interpreter.Execute();
  }

  void Export(ucode::ExportRegister target, const float* values, uint32_t) override {
    // The target's number serves as the interpolator's index; the generated programs export to o0
    // through o3.
    std::copy_n(values, 4, interpolators[static_cast<size_t>(target)].begin());
  }

  std::array<Float4, xenos::kMaxInterpolators> interpolators{};
};

TEST_F(SpirvControlFlow, RandomProgramsAgreeWithTheInterpreter) {
  SetLoop(0, {.count = 0, .start = 1});
  SetLoop(1, {.count = 1, .start = 2});
  // aL goes 3, 2, 1 here and 1, 3 in the next loop.
  SetLoop(2, {.count = 3, .start = 3, .step = -1});
  SetLoop(3, {.count = 2, .start = 1, .step = 2});
  // Makes b37 (bit 5 of word 1) and b111 (bit 15 of word 3) true and leaves b0 and b74 false, so
  // conditions on bool constants can go either way.
  runner_.bool_loop.bool_constants = {0, 1u << (37 % 32), 0, 1u << (111 % 32)};
  for (uint32_t seed = 0; seed < 10; ++seed) {
    const std::string text = ProgramGenerator(seed).Generate();
    // Compares the floats exactly, with no tolerance, and prints the program when they differ.
    ASSERT_EQ(runner_.Evaluate(text), Interpreted(runner_, text).interpolators) << text;
  }
}

}  // namespace
}  // namespace qor::graphics
