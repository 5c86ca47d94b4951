// Calls, returns and jumps. Guest calls are host calls, so the link register is only a value.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"
#include "recompiler/emit/operands.h"

namespace recompiler {
namespace {

// Decrements the counter if the branch asks for it, and returns the test; empty for "always".
std::string EmitCondition(FunctionEmitter& out, const Instruction& in) {
  const BranchCondition condition = in.condition();
  std::string test;
  if (condition.counts) {
    out.Line("--ctx.ctr;");
    test = condition.count_must_be_zero ? "u32(ctx.ctr) == 0" : "u32(ctx.ctr) != 0";
    if (condition.tests_flag) test += " && ";
  }
  if (condition.tests_flag) {
    test += (condition.flag_must_be_set ? "" : "!") + ConditionFlag(condition.flag);
  }
  return test;
}

void EmitTransfer(FunctionEmitter& out, const Instruction& in, std::string_view statements) {
  if (in.links()) out.LineFormat("ctx.lr = 0x{:08X};", in.next_address());
  const std::string test = EmitCondition(out, in);
  if (test.empty()) {
    out.Line(statements);
  } else {
    out.LineFormat("if ({}) {{ {} }}", test, statements);
  }
  if (in.links()) out.ForgetFlushMode();
}

// Without the link bit a call is a tail call.
void EmitCall(FunctionEmitter& out, const Instruction& in, std::string call) {
  if (!in.links()) call += " return;";
  EmitTransfer(out, in, call);
}

void EmitSetJump(FunctionEmitter& out, const Instruction& in) {
  if (!in.links()) return out.Reject("the set-jump routine needs its caller's frame");
  out.DeclareLocal(fmt::format("PPCContext snapshot_{:08X};", in.address));
  EmitTransfer(out, in, fmt::format("PPC_SETJMP(snapshot_{:08X});", in.address));
}

void DirectBranch(FunctionEmitter& out, const Instruction& in) {
  const uint32_t target = in.branch_target();
  const Config& config = out.program().config();
  if (!in.links() && out.routine().range.Contains(target)) {
    EmitTransfer(out, in, fmt::format("goto loc_{:08X};", target));
  } else if (target == config.set_jump) {
    EmitSetJump(out, in);
  } else if (target == config.long_jump) {
    EmitTransfer(out, in, "ppc_longjmp(u32(ctx.r3.u64), s32(ctx.r4.u64));");
  } else if (const Routine* callee = out.program().FindRoutine(target)) {
    EmitCall(out, in, out.CallStatement(*callee));
  } else if (in.links() && target == in.next_address()) {
    // Position-independent code learns its own address this way.
    EmitTransfer(out, in, ";");
  } else {
    out.Reject(fmt::format("{:08X} is not the start of a function", target));
  }
}

void BranchToLink(FunctionEmitter& out, const Instruction& in) {
  if (!in.links()) return EmitTransfer(out, in, "return;");
  out.DeclareLocal("u32 target;");
  out.Line("target = u32(ctx.lr);");
  EmitCall(out, in, "ppc_indirect(ctx, base, target)(ctx, base);");
}

// A selector without a case goes on to the jump that follows the switch.
std::string SwitchStatement(const JumpTable& table) {
  if (table.cases.empty()) return "";
  std::string text = table.scale_address
                         ? fmt::format("switch (index_{:08X}) {{\n", *table.scale_address)
                         : "switch (u32(ctx.ctr)) {\n";
  for (const JumpTable::Case& entry : table.cases) {
    text += fmt::format("    case 0x{:X}: goto loc_{:08X};\n", entry.selector, entry.target);
  }
  return text + "  }\n  ";
}

// A switch's table of offsets goes away with a compiler option; offsets between labels that the
// program computes do not. The image tells the two apart only where it shows what the jump adds a
// table's word to.
constexpr char kSwitchAdvice[] = "compile the guest with -mno-relative-jumptables";
constexpr char kLabelAdvice[] =
    "make the program's computed goto jump through a table of its labels' addresses "
    "(goto *labels[i]) in place of offsets between labels (goto *(&&base + offsets[i]))";

void WarnOfOffsets(FunctionEmitter& out, const JumpTable& table) {
  switch (table.form) {
    case JumpTable::Form::kAddresses:
      return;
    case JumpTable::Form::kOffsets:
      return out.Warn(fmt::format(
          "the jump adds a word of a table to the table's address, as a switch's table of offsets "
          "does, and a table of offsets cannot be followed; {}",
          kSwitchAdvice));
    case JumpTable::Form::kLabelOffsets:
      return out.Warn(fmt::format(
          "the jump adds a word of a table to an address other than the table's, as a computed "
          "goto through offsets between labels does, and a table of offsets cannot be followed; {}",
          kLabelAdvice));
    case JumpTable::Form::kUnknownOffsets:
      return out.Warn(fmt::format(
          "the jump's target is not known: it adds a loaded word to an address that cannot be "
          "followed, as a table of offsets does; if a switch made it, {}; if the program's own "
          "computed goto did, {}",
          kSwitchAdvice, kLabelAdvice));
  }
}

// A call goes to any target; a jump that is no case of its function must reach a function.
void BranchToCounter(FunctionEmitter& out, const Instruction& in) {
  if (in.links()) return EmitCall(out, in, "ppc_indirect(ctx, base, u32(ctx.ctr))(ctx, base);");
  const JumpTable* table = out.FindJumpTable();
  if (table != nullptr) WarnOfOffsets(out, *table);
  EmitCall(out, in,
           (table != nullptr ? SwitchStatement(*table) : "") +
               fmt::format("ppc_indirect_jump(ctx, base, u32(ctx.ctr), 0x{:08X})(ctx, base);",
                           in.address));
}

constexpr Form kForms[] = {
    {"b bc", DirectBranch},
    {"bclr", BranchToLink},
    {"bcctr", BranchToCounter},
};

}  // namespace

const FormGroup kBranchForms{kForms};

}  // namespace recompiler
