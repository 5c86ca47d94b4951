// The cases of chosen_cases.S, against worked examples and against each other.

#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "guest_symbols.h"
#include "qor/ppc/scalar.h"
#include "tests/recompiler/instructions/cases.h"

namespace {

using qor::ppc::ToBits;
using qor::ppc::VectorRegister;
using Words = std::array<uint32_t, 4>;

constexpr uint32_t kBlock = 0x10000000;
constexpr uint32_t kNan = 0x7FC00000;
constexpr uint32_t kInfinity = 0x7F800000;
constexpr uint32_t kSign = 0x80000000;

constexpr uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// Words are written in the guest's order, most significant first, while the host register holds
// them reversed: guest word 0 is u32[3]. ToWords undoes this.
VectorRegister FromWords(const Words& words) {
  return {.u32 = {words[3], words[2], words[1], words[0]}};
}
Words ToWords(const VectorRegister& v) { return {v.u32[3], v.u32[2], v.u32[1], v.u32[0]}; }

class ChosenInstructions : public testing::Test, protected test::GuestMachine {
 protected:
  ChosenInstructions() : GuestMachine(PPCImageConfig, GUEST_FOLDER) {}

  // Looks the routine up by its exact text. A missing case ends only this method, not the test
  // that called it. After the run the cached csr must equal the host's register in every bit but
  // the low six.
  void Execute(std::string_view text) {
    const auto found = std::ranges::find(cases_, text, &test::InstructionCase::text);
    ASSERT_NE(found, cases_.end()) << text;
    RunAt(found->routine);
    // The exception flags gather only in the host's register.
    EXPECT_EQ(ctx.fpscr.csr & ~0x3F, ctx.fpscr.getcsr() & ~0x3F) << text;
  }

  std::span<uint8_t> block() { return {base + kBlock, 384}; }

 private:
  const std::vector<test::InstructionCase> cases_ = test::ReadCases(*this, guest::kChosenCases);
};

// The low word decides: 0x100000000 plus -1 carries out of 64 bits but not out of the low 32, so
// ca stays 0. The count 0x100000001 falls to 0x100000000, whose low word is zero, so bdnzlr does
// not return and mfctr still runs. Division by zero and the overflowing quotients give 0.
TEST_F(ChosenInstructions, CarryRecordAndCountOnTheLowWordAndDivideWithoutTrapping) {
  const struct {
    std::string_view text;
    uint64_t r4, r5, r3;
    uint32_t cr0 = 0;
  } kExamples[] = {
      {"addic r3,r4,-1", 0x100000000, 0, 0xFFFFFFFF},
      {"addic. r3,r4,1", 0x7FFFFFFF, 0, 0x80000000, 0b1000},
      {"mr. r3,r4", 0x100000000, 0, 0x100000000, 0b0010},
      {"mulhw r3,r4,r5", 0x80000000, 2, ~0ull},
      {"divw r3,r4,r5", uint64_t(-7), 2, 0xFFFFFFFD},
      {"divw r3,r4,r5", 5, 0x100000000, 0},
      {"divw r3,r4,r5", 0x80000000, 0xFFFFFFFF, 0},
      {"divwu r3,r4,r5", 5, 0, 0},
      {"divd r3,r4,r5", 1ull << 63, ~0ull, 0},
      {"divdu r3,r4,r5", 5, 0, 0},
      {"mtctr r4; bdnzlr; mfctr r3", 0x100000001, 0, 0x100000000},
      {"lbzu r5,1(r4); mr r3,r4", 0x1FFFFFFFF, 0, 0x100000000},
  };
  for (const auto& example : kExamples) {
    // A routine that never writes r3 leaves 99, which no example expects.
    ctx.r3.u64 = 99;
    ctx.r4.u64 = example.r4;
    ctx.r5.u64 = example.r5;
    ctx.cr0 = {};
    Execute(example.text);
    EXPECT_EQ(ctx.r3.u64, example.r3) << example.text;
    EXPECT_EQ(ctx.cr0.bits(), example.cr0) << example.text;
    EXPECT_EQ(ctx.xer.ca, 0) << example.text;
  }
}

// With x = 2^27 + 1, fmul rounds x*x and drops the final 1, which the fused fmsubs then recovers
// exactly. The vaddfp before fadd leaves denormals flushed, so fadd must switch that off to double
// bits 1 to bits 2. Of the word given to mtfsf, mffs returns just the rounding mode: 0xFFFFFFFD
// gives 1.
TEST_F(ChosenInstructions, ScalarFloatsAreExactSaturateAndKeepDenormals) {
  const struct {
    std::string_view text;
    uint64_t f2, f1;
  } kExamples[] = {
      {"fres f1,f2", ToBits(3), ToBits(1.0f / 3)},
      {"fres f1,f2", ToBits(-0.0), ToBits(-INFINITY)},
      {"frsqrte f1,f2", ToBits(4), ToBits(0.5)},
      {"fmul f1,f2,f2; fmsubs f1,f2,f2,f1", ToBits(0x1p27 + 1), ToBits(1)},
      {"fctiwz f1,f2", ToBits(NAN), 0x80000000},
      {"fctiwz f1,f2", ToBits(3e9), 0x7FFFFFFF},
      {"fctiwz f1,f2", ToBits(-3e9), 0xFFFFFFFF80000000},
      {"fctidz f1,f2", ToBits(NAN), 1ull << 63},
      {"vaddfp v1,v1,v1; fadd f1,f2,f2", 1, 2},
      {"mtfsf 255,f2; mffs f1", 0xFFFFFFFD, 1},
      {"mtfsf 255,f2; mffs f1", 3, 3},
  };
  for (const auto& example : kExamples) {
    ctx.f2.u64 = example.f2;
    Execute(example.text);
    EXPECT_EQ(ctx.f1.u64, example.f1) << example.text;
  }
}

// The architecture stores the leading bits; the translation rounds in the guest's mode.
TEST_F(ChosenInstructions, SingleStoresRoundInTheGuestsMode) {
  constexpr uint64_t kNearest = 0;
  constexpr uint64_t kTowardZero = 1;
  // 0.1 lies between the singles 0x3DCCCCCC and 0x3DCCCCCD, so the mode picks the result. 1e300 is
  // beyond the range of a single and becomes infinity or the largest finite value.
  const struct {
    double f1;
    uint64_t mode;
    uint32_t stored;
  } kExamples[] = {
      {0.1, kNearest, 0x3DCCCCCD},
      {0.1, kTowardZero, 0x3DCCCCCC},
      {1e300, kNearest, kInfinity},
      {1e300, kTowardZero, 0x7F7FFFFF},
  };
  for (const auto& example : kExamples) {
    ctx.f1.f64 = example.f1;
    ctx.f2.u64 = example.mode;
    ctx.r4.u64 = kBlock;
    // The last mtfsfi returns to rounding to nearest, so that no mode outlives its example.
    Execute("mtfsf 255,f2; stfs f1,0(r4); mtfsfi 7,0");
    EXPECT_EQ(qor::LoadBE<uint32_t>(base + kBlock), example.stored) << example.f1;
  }
}

// Vector arithmetic flushes denormals, even straight after a scalar instruction: bits 1 doubled
// give 0. The multiply-add rounds its product first: (1 + 2^-23)(1 - 2^-23) becomes 1, and adding
// -1 gives 0, where a fused one would leave -2^-46. vsr shifts by one bit, because the last byte
// of v3 is 9, whose low three bits are 1.
TEST_F(ChosenInstructions, VectorsGiveTheWorkedExamples) {
  const struct {
    std::string_view text;
    // v1 is an input too, since vmaddfp adds it and vrlimi128 keeps some of its words. For
    // vrlimi128 1,2,4,3 the words of v2 rotate to 4,1,2,3 and the mask 0100 takes the second, so
    // 5,6,7,8 becomes 5,1,7,8.
    Words result, v2, v3 = {}, v1 = {};
  } kExamples[] = {
      {"fadd f1,f2,f2; vaddfp v1,v2,v2", {0, kSign, F(2), 0}, {1, kSign | 1, F(1), 0}},
      {"vmaddfp v1,v2,v3,v1", {}, {F(1 + 0x1p-23)}, {F(1 - 0x1p-23)}, {F(-1)}},
      {"vnmsubfp v1,v2,v3,v1", {kSign, kSign | kNan, kSign, kSign}, {F(2), kNan}, {F(3)}, {F(6)}},
      {"vmaxfp v1,v2,v3", {F(1), kNan, kSign, 0}, {kNan, F(1), 0, kSign}, {F(1), kNan, kSign, 0}},
      {"vminfp v1,v2,v3", {F(1), kNan, kSign, 0}, {kNan, F(1), 0, kSign}, {F(1), kNan, kSign, 0}},
      {"vcmpbfp v1,v2,v3",
       {0x80000000, 0x40000000, 0xC0000000, 0},
       {F(2), F(-2), 0, kNan},
       {F(1), F(1), F(-1), F(1)}},
      {"vrefp v1,v2", {kInfinity, kSign | kInfinity, kInfinity, 0x3EAAAAAB}, {0, kSign, 1, F(3)}},
      {"vrsqrtefp v1,v2", {F(0.5), kInfinity, F(1), F(4)}, {F(4), 0, F(1), F(0.0625)}},
      {"vexptefp v1,v2", {F(1), F(2), 0x3FB504F5, 0x3F3504F5}, {0, F(1), F(0.5), F(-0.5)}},
      {"vlogefp v1,v2", {F(3), kSign | kInfinity, 0, F(-1)}, {F(8), 0, F(1), F(0.5)}},
      {"vctsxs v1,v2,0", {0x7FFFFFFF, kSign, 0, 0}, {F(3e9), F(-3e9), kNan, F(-0.9)}},
      {"vctuxs v1,v2,0", {0, 0xFFFFFFFF, 3000000000, 0}, {F(-1), F(5e9), F(3e9), kNan}},
      {"vcfux v1,v2,0",
       {F(0x1p32), F(0x1p31), F(0x1p31), F(0x1p31 + 512)},
       {0xFFFFFFFF, 0x80000001, 0x80000080, 0x80000180}},
      {"vsr v1,v2,v3", {0x00800000, kSign, kSign, kSign}, {0x01000001, 1, 1, 0}, {7, 7, 7, 0x0709}},
      {"vmsum3fp128", {F(32), F(32), F(32), F(32)}, {F(1), F(2), F(3), kNan}, {F(4), F(5), F(6)}},
      {"vmsum4fp128", {F(6), F(6), F(6), F(6)}, {F(1), 0, 0, F(2)}, {F(4), 0, 0, F(1)}},
      {"vpermwi128 1,2,0x63", {2, 3, 1, 4}, {1, 2, 3, 4}},
      {"vrlimi128 1,2,4,3", {5, 1, 7, 8}, {1, 2, 3, 4}, {}, {5, 6, 7, 8}},
      {"vrlimi128 1,2,11,1", {2, 6, 4, 1}, {1, 2, 3, 4}, {}, {5, 6, 7, 8}},
      {"vupkd3d128 1", {0x40400001, 0x403FFFFF, 0, F(1)}, {9, 9, 9, 0x0001FFFF}},
      {"vupkd3d128 5", {F(1), F(-2), kSign, F(65536)}, {9, 9, 0x3C00C000, 0x80017C00}},
  };
  for (const auto& example : kExamples) {
    ctx.v1 = FromWords(example.v1);
    ctx.v2 = FromWords(example.v2);
    ctx.v3 = FromWords(example.v3);
    Execute(example.text);
    EXPECT_EQ(ToWords(ctx.v1), example.result) << example.text;
  }
}

TEST_F(ChosenInstructions, LeftAndRightAccessesMoveSixteenUnalignedBytes) {
  for (uint32_t offset = 0; offset < 16; ++offset) {
    std::iota(block().begin(), block().end(), 1);
    std::vector<uint8_t> expected(block().begin(), block().end());
    // The source ends by byte 30 and the destination starts at 64 or later, so they never overlap.
    // The destination's alignment is 15 - offset, so the loop covers all sixteen alignments for
    // stores as well as loads.
    std::copy_n(&expected[offset], 16, &expected[79 - offset]);

    ctx.r4.u64 = kBlock + offset;
    Execute("lvlx v1,0,r4; addi r5,r4,16; lvrx v2,0,r5; vor v1,v1,v2");
    EXPECT_EQ(ctx.v1.u8[15], offset + 1);
    ctx.r4.u64 = kBlock + 79 - offset;
    Execute("stvlx v1,0,r4; addi r5,r4,16; stvrx v1,0,r5");
    EXPECT_THAT(block(), testing::ElementsAreArray(expected)) << offset;
  }
}

// From byte 255, dcbz clears bytes 224 to 255 and dcbz128 bytes 128 to 255. The count checks the
// size and the first zero checks that the address was rounded down.
TEST_F(ChosenInstructions, CacheBlocksAreZeroedFromTheirStart) {
  for (const auto& [text, size] : {std::pair{"dcbz 0,r4", 32}, std::pair{"dcbz128 4", 128}}) {
    std::ranges::fill(block(), 1);
    ctx.r4.u64 = kBlock + 255;
    Execute(text);
    EXPECT_EQ(std::ranges::count(block(), 0), size);
    EXPECT_EQ(std::ranges::find(block(), 0) - block().begin(), 256 - size);
  }
}

TEST_F(ChosenInstructions, Vmx128EqualsVmxOnHighRegisters) {
  const std::vector<test::InstructionCase> pairs = test::ReadCases(*this, guest::kVmx128Pairs);
  ASSERT_FALSE(pairs.empty());
  std::mt19937 random(1);
  const auto lane = [&] { return F(int(random() % 20001 - 10000) / 700.0f); };
  const auto vector = [&] { return FromWords({lane(), lane(), lane(), lane()}); };
  // Both forms start from the same block and an empty cr6. target refers to a register in ctx, so
  // it is read after the routine has run.
  const auto outcome = [&](uint32_t routine, const VectorRegister& target) {
    std::iota(block().begin(), block().end(), 1);
    ctx.cr6 = {};
    RunAt(routine);
    return std::tuple(ToWords(target), ctx.cr6.bits(), std::vector(block().begin(), block().end()));
  };
  // Rows alternate between the form on high registers and its equal on low ones, so i steps by
  // two. Each pair gets eight sets of operands: ten rows make 40 runs of five pairs.
  for (size_t i = 0; i < pairs.size() * 8; i += 2) {
    const test::InstructionCase* pair = &pairs[i % pairs.size()];
    ctx.r4.u64 = kBlock;
    ctx.r5.u64 = random() % 32;
    ctx.v101 = vector();
    ctx.v102 = vector();
    ctx.v67 = vector();
    ctx.v4 = vector();
    // Kept from before the wide form overwrites v101, so that the second form starts with the same
    // target in v1.
    const VectorRegister old_target = ctx.v101;
    const auto wide = outcome(pair[0].routine, ctx.v101);
    ctx.v1 = old_target;
    ctx.v2 = ctx.v102;
    ctx.v3 = ctx.v67;
    EXPECT_EQ(wide, outcome(pair[1].routine, ctx.v1)) << pair[1].text;
  }
}

}  // namespace
