// Runs every case of emulated_cases.S on the same operands translated and under qemu-ppc64.

#include <gtest/gtest.h>

#include <random>

#include "guest_symbols.h"
#include "qor/base/process.h"
#include "qor/ppc/scalar.h"
#include "tests/recompiler/instructions/cases.h"
#include "tests/recompiler/instructions/rules.h"
#include "tests/support/temp_dir.h"

namespace {

using qor::be;

// The layout exchanged with the emulated program. 24 + 8 + 32 + 64 + 128 bytes make 256 with no
// padding, which the memcmp and the raw copy to the file need.
struct MachineState {
  be<uint64_t> r[3];
  be<uint32_t> cr;
  be<uint32_t> xer;
  be<double> f[4];
  be<uint32_t> v[4][4];
  be<uint32_t> memory[32];
};
static_assert(sizeof(MachineState) == STATE_SIZE);

constexpr uint32_t kMemoryAddress = STATE_ADDRESS + offsetof(MachineState, memory);

// Draws the starting states. The generator has a fixed seed, so each run of the test sees the same
// operands as long as the order of the draws stays.
class Operands {
 public:
  // Later steps overwrite earlier ones, so the narrower rules must come after the general filling.
  MachineState State(uint32_t rules) {
    MachineState state;
    for (auto& r : state.r) r = (rules & WORD_OPERANDS) ? int64_t{int32_t(Integer())} : Integer();
    state.cr = random_();
    state.xer = random_() & 0xA0000000;
    for (auto& f : state.f) f = (rules & SINGLES) ? float(Real()) : Real();
    for (auto& vector : state.v) {
      for (auto& lane : vector) lane = (rules & FLOAT_LANES) ? SmallFloat() : uint32_t(Integer());
    }
    for (auto& word : state.memory) word = random_();

    // Random lanes would hardly ever match, so one state in eight gets v3 equal to v2.
    if (random_() % 8 == 0) std::ranges::copy(state.v[1], state.v[2]);
    // A tiny addend would show that the single multiply-adds round twice.
    if (rules & SINGLES) state.f[3] = std::bit_cast<float>(SmallFloat());
    if (rules & SPLAT_COUNT) std::ranges::fill(state.v[2], uint32_t(random_() % 256 * 0x01010101));
    // Adding 1 turns -1 into 0 and 0 into 1, so one unsigned comparison of the low word catches
    // both divisors.
    if ((rules & DIVIDES) && uint32_t(state.r[2] + 1) < 2) state.r[2] = 7;
    if (rules & ADDRESSES) {
      // r4 lies 32 to 60 bytes into the memory and r5 adds at most 31, so an access at their sum
      // starts no later than byte 91 of 128, which leaves room for a vector.
      state.r[1] = kMemoryAddress + 32 + random_() % 8 * 4;
      state.r[2] = random_() % 32;
    }
    return state;
  }

 private:
  uint64_t Integer() {
    constexpr uint64_t kEdges[] = {0, 32, 64, 0x8000, 0x80000000, 0x100000000, uint64_t{1} << 63};
    if (random_() % 2) return random_();
    // One below an edge, the edge itself or one above; one below 0 wraps to all ones.
    return kEdges[random_() % std::size(kEdges)] + random_() % 3 - 1;
  }

  double Real() {
    constexpr double kEdges[] = {0, 1, 2.5, 0x1p31, 0x1p63, 0x1p-140, 5e-324, 1e300, INFINITY, NAN};
    // A 53-bit integer scaled by 2^-70 to 2^-11 is exact in a double and lies below 2^42. One draw
    // in three takes an edge instead.
    const double value = random_() % 3 ? std::ldexp(random_() >> 11, int(random_() % 60) - 70)
                                       : kEdges[random_() % std::size(kEdges)];
    return random_() % 2 ? value : -value;
  }

  uint32_t SmallFloat() { return std::bit_cast<uint32_t>((int(random_() % 81) - 40) * 0.25f); }

  std::mt19937_64 random_{1};
};

// state is a copy: it is loaded into the registers, overwritten with the results and returned, so
// the caller's operands survive for the failure text.
MachineState RunTranslated(test::GuestMachine& machine, uint32_t routine, MachineState state) {
  PPCContext& ctx = machine.ctx;
  const std::array r = {&ctx.r3, &ctx.r4, &ctx.r5};
  const std::array f = {&ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4};
  const std::array v = {&ctx.v1, &ctx.v2, &ctx.v3, &ctx.v4};
  const std::array cr = {&ctx.cr0, &ctx.cr1, &ctx.cr2, &ctx.cr3,
                         &ctx.cr4, &ctx.cr5, &ctx.cr6, &ctx.cr7};
  for (int i = 0; i < 3; ++i) r[i]->u64 = state.r[i];
  for (int i = 0; i < 4; ++i) f[i]->f64 = state.f[i];
  for (int i = 0; i < 16; ++i) v[i / 4]->u32[3 - i % 4] = state.v[i / 4][i % 4];
  for (int i = 0; i < 8; ++i) cr[i]->setFromBits(state.cr >> (28 - 4 * i));
  qor::ppc::UnpackXer(ctx.xer, state.xer);
  std::memcpy(machine.base + kMemoryAddress, state.memory, sizeof(state.memory));

  machine.RunAt(routine);
  // A vector case may leave the host flushing denormals, which could alter the doubles handled
  // after this.
  ctx.fpscr.disableFlushMode();

  for (int i = 0; i < 3; ++i) state.r[i] = r[i]->u64;
  for (int i = 0; i < 4; ++i) state.f[i] = f[i]->f64;
  for (int i = 0; i < 16; ++i) state.v[i / 4][i % 4] = v[i / 4]->u32[3 - i % 4];
  state.cr = qor::ppc::PackConditionRegister(ctx);
  state.xer = qor::ppc::PackXer(ctx.xer);
  std::memcpy(state.memory, machine.base + kMemoryAddress, sizeof(state.memory));
  return state;
}

// Rebuilds cr0 from the low word but keeps its lowest bit and the other fields. For 0x100000000
// the low word is 0, so the field gets 2, where the whole register would give 4.
void RecordLowWord(MachineState& state) {
  const int32_t result = int32_t(state.r[0]);
  state.cr = (state.cr & 0x1FFFFFFF) | (result < 0 ? 8u : result > 0 ? 4u : 2u) << 28;
}

// The state as text, without what the two machines may disagree on. Which NaN an operation yields
// is the host's choice.
std::string Describe(const MachineState& state, uint32_t rules) {
  std::string text = fmt::format("cr={:08X} xer={:08X}", state.cr.get(), state.xer.get());
  for (const uint64_t r : state.r)
    text += fmt::format(" {:X}", (rules & LOW_WORD) ? uint32_t(r) : r);
  for (const double f : state.f) {
    text += (rules & WORD_IN_F1) ? fmt::format(" {:X}", uint32_t(std::bit_cast<uint64_t>(f)))
            : std::isnan(f)      ? " nan"
                                 : fmt::format(" {:a}", f);
  }
  for (const auto& vector : state.v) {
    for (const uint32_t lane : vector) text += fmt::format(" {:08X}", lane);
  }
  for (const uint32_t word : state.memory) text += fmt::format(" {:08X}", word);
  return text;
}

// All operands go to one emulator process as a file, and its output must hold the resulting states
// in the same order, since only the index links a result to its case.
TEST(Instructions, AgreeWithTheEmulator) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  const std::vector<test::InstructionCase> cases = test::ReadCases(machine, guest::kEmulatedCases);
  ASSERT_FALSE(cases.empty());
  Operands operands;
  std::vector<MachineState> inputs;
  for (const test::InstructionCase& one : cases) {
    for (int i = 0; i < STATES_PER_CASE; ++i) inputs.push_back(operands.State(one.tag));
  }

  test::TempDir folder;
  const std::string_view bytes(reinterpret_cast<char*>(inputs.data()), inputs.size() * STATE_SIZE);
  const auto emulated =
      qor::RunProcess({.arguments = {"qemu-ppc64", "-cpu", "power8", GUEST_FOLDER "/linux.elf",
                                     folder.Write("states", bytes)}});
  ASSERT_TRUE(emulated);
  ASSERT_EQ(emulated->output.size(), bytes.size());

  std::string_view last_failure;
  for (size_t i = 0; i < inputs.size(); ++i) {
    // With 64 states to a case, state 130 belongs to case 2.
    const auto& [routine, text, rules] = cases[i / STATES_PER_CASE];
    auto expected = qor::LoadLE<MachineState>(&emulated->output[i * STATE_SIZE]);
    if (rules & RECORDS) RecordLowWord(expected);
    const MachineState actual = RunTranslated(machine, routine, inputs[i]);
    // Equal bytes need no text. Otherwise Describe decides, leaving out the differences that the
    // rules allow, and a case that fails on several states is reported once.
    if (std::memcmp(&actual, &expected, STATE_SIZE) == 0 || text == last_failure) continue;
    if (Describe(actual, rules) == Describe(expected, rules)) continue;
    last_failure = text;
    ADD_FAILURE() << text << "\n  operands   " << Describe(inputs[i], rules) << "\n  translated "
                  << Describe(actual, rules) << "\n  emulated   " << Describe(expected, rules);
  }
}

}  // namespace
