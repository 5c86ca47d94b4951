// Special registers, the guest global lock, the time base and traps.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

constexpr uint32_t kTimeBase = 268;
constexpr uint32_t kTimeBaseUpper = 269;
// Tells an operating system which vector registers are in use; here all of them are kept.
constexpr uint32_t kVectorSaveRegister = 256;
// The guest switches interrupts off by writing the machine state from this register.
constexpr uint32_t kInterruptsOffRegister = 13;

// `read` and `write` are statements with `$` operands, ready for Line.
struct SpecialRegister {
  uint32_t number;
  std::string_view read;
  // Empty for a register that cannot be written.
  std::string_view write;
};

// The lone `;` accepts a write to the vector save register and does nothing, whereas an empty text
// would have the instruction rejected.
constexpr SpecialRegister kSpecialRegisters[] = {
    {kXerRegister, "$rD = PackXer(ctx.xer);", "UnpackXer(ctx.xer, $rS);"},
    {kLinkRegister, "$rD = ctx.lr;", "ctx.lr = $rS;"},
    {kCountRegister, "$rD = ctx.ctr;", "ctx.ctr = $rS;"},
    {kVectorSaveRegister, "$rD = 0;", ";"},
    {kTimeBase, "$rD = qor::chrono::Clock::QueryGuestTickCount();", ""},
    {kTimeBaseUpper, "$rD = qor::chrono::Clock::QueryGuestTickCount() >> 32;", ""},
};

// Everything but mtspr counts as a read, mftb included.
void MoveSpecialRegister(FunctionEmitter& out, const Instruction& in) {
  for (const SpecialRegister& special : kSpecialRegisters) {
    const std::string_view statement = in.Is("mtspr") ? special.write : special.read;
    if (special.number == in.special_register() && !statement.empty()) return out.Line(statement);
  }
  // Reached for a number that is not in the table and also for a write to a register that can only
  // be read.
  out.Reject(fmt::format("unknown special register {}", in.special_register()));
}

// The choice between taking and releasing the lock is made during translation, from the number of
// the source register and not from its value. Only the bits of 0x8020 change in ctx.msr.
void MoveToMachineState(FunctionEmitter& out, const Instruction& in) {
  out.Line("std::atomic_thread_fence(std::memory_order_seq_cst);");
  out.Line("ctx.msr = (ctx.msr & ~0x8020u) | ($rS & 0x8020);");
  if (in.d == kInterruptsOffRegister) return out.Line("ppc_global_lock_enter_();");
  // The depth is lowered while the lock is still held, so no other thread can take the lock in
  // between.
  out.Line("--ppc_global_lock_depth_;");
  out.Line("qor::thread::global_critical_region::mutex().unlock();");
}

// The answer comes from the lock depth, not from ctx.msr: 0x8000 while the depth is zero,
// otherwise 0.
void MoveFromMachineState(FunctionEmitter& out, const Instruction&) {
  out.Line("std::atomic_thread_fence(std::memory_order_seq_cst);");
  out.Line("$rD = ppc_global_lock_depth_ == 0 ? 0x8000 : 0;");
}

// `signedness` is the first letter of the type that both sides are cast to: 's' with width 32
// gives s32.
struct TrapRelation {
  uint32_t bit;
  char signedness;
  std::string_view comparison;
};

constexpr TrapRelation kTrapRelations[] = {
    {16, 's', "<"}, {8, 's', ">"}, {4, 'u', "=="}, {2, 'u', "<"}, {1, 'u', ">"},
};
constexpr uint32_t kTrapAlways = 31;

// Each bit set in the d field adds one comparison, joined by `||`. A field of 6 has bits 4 and 2,
// so tw tests for unsigned equal or less. The immediate form with all five bits set needs no test
// and hands its immediate to ppc_trap.
void Trap(FunctionEmitter& out, const Instruction& in) {
  const bool immediate = in.Is("twi") || in.Is("tdi");
  if (immediate && in.d == kTrapAlways) return out.Line("ppc_trap(ctx, base, $uimm);");
  const int width = in.Is("td") || in.Is("tdi") ? 64 : 32;
  std::string test;
  for (const TrapRelation& relation : kTrapRelations) {
    if ((in.d & relation.bit) == 0) continue;
    if (!test.empty()) test += " || ";
    test += fmt::format("{0}{1}($rA) {2} {0}{1}({3})", relation.signedness, width,
                        relation.comparison, immediate ? "$simm" : "$rB");
  }
  // With no relation bit set the instruction never traps, and an `if` without a condition would
  // not compile, so no line is written.
  if (!test.empty()) out.LineFormat("if ({}) ppc_trap(ctx, base, 0);", test);
}

constexpr Form kForms[] = {
    {"mfspr mtspr mftb", MoveSpecialRegister},
    {"mfmsr", MoveFromMachineState},
    {"mtmsrd", MoveToMachineState},
    {"tw twi td tdi", Trap},
};

}  // namespace

// No record function is given, so an instruction in this group must not have records() set.
const FormGroup kSystemForms{kForms};

}  // namespace recompiler
