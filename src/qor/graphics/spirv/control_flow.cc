/*
 * Emits the guest's branches, loops and conditional execution while the translator walks the
 * program. BeginMainLoop comes first, then the Process functions in program order, then
 * EndGuestProgram and EndMainLoop. Jumps, skipped loops and repeated loops leave through
 * ContinueAt, which collects the operands from which the continue block builds the next program
 * counter. The open selections live in ctx.flow: one for the exec's condition and, nested in it,
 * one for an instruction's predicate.
 */
#include "qor/graphics/spirv/control_flow.h"

#include <memory>
#include <utility>

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// Bit ranges of a loop constant: 0x00010204 stands for 4 passes that start at address 2 and
// advance by 1.
constexpr xenos::FieldPosition kLoopCount{0, 0, 8};
constexpr xenos::FieldPosition kLoopStart{0, 8, 8};
constexpr xenos::FieldPosition kLoopStep{0, 16, 8};

// A rectangle's program ends inside the loop, and only a switch can be left for such a place from
// within a selection.
bool NeedsMainSwitch(const Context& ctx) {
  return !ctx.shader.labels().empty() || ctx.expands_rectangles();
}

// The program counter: 0 on entry, then whatever the continue block delivers.
spv::Id EmitProgramCounter(Context& ctx, spv::Id entry_block) {
  SpirvBuilder& builder = ctx.builder;
  // The header's phi precedes the definition of the value it takes, so the id is reserved here and
  // EmitNextProgramCounter gives it to an instruction.
  ctx.flow.main_loop_pc_next = builder.getUniqueId();
  const Value start = Int(builder, 0);
  return builder.createQuadOp(spv::OpPhi, start.type(), start.id(), entry_block,
                              ctx.flow.main_loop_pc_next, ctx.flow.main_loop_continue->getId());
}

void EmitNextProgramCounter(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  // Value and predecessor block alternate: jumps to 5 from block A and to 9 from block B give 5,
  // A, 9, B.
  const std::vector<spv::Id>& operands = ctx.flow.next_pc_operands;
  auto next =
      std::make_unique<spv::Instruction>(ctx.flow.main_loop_pc_next, MakeType(builder, Kind::kInt),
                                         operands.empty() ? spv::OpCopyObject : spv::OpPhi);
  // Without a jump the block is never reached, but the header's phi still names this value.
  if (operands.empty()) next->addIdOperand(Int(builder, -1).id());
  for (const spv::Id operand : operands) next->addIdOperand(operand);
  builder.getBuildPoint()->addInstruction(std::move(next));
}

void Close(std::optional<SpirvBuilder::IfBuilder>& selection) {
  if (selection) selection->makeEndIf();
  selection.reset();
}

void CloseInstructionPredication(Context& ctx) { Close(ctx.flow.predication); }

void CloseExecConditionals(Context& ctx) {
  CloseInstructionPredication(ctx);
  Close(ctx.flow.exec_conditional);
  ctx.flow.exec_predicate_written = false;
}

Value Equals(Value value, bool condition) { return condition ? value : !value; }

// Whether the code at the build point already runs only when `wanted` holds.
bool IsInsideExecConditional(const ControlFlow& flow, ControlFlow::ExecCondition wanted) {
  // A selection on the predicate was decided by the value at its opening. Once that has been
  // overwritten, an exec on the same condition needs a new test.
  const bool is_stale = wanted.type == ConditionType::kPredicated && flow.exec_predicate_written;
  return flow.exec_conditional && flow.exec_condition == wanted && !is_stale;
}

void UpdateExecConditionals(Context& ctx, ConditionType type, uint32_t bool_constant_index,
                            bool condition) {
  ControlFlow& flow = ctx.flow;
  if (type == ConditionType::kUnconditional) {
    if (flow.exec_conditional) CloseExecConditionals(ctx);
    return;
  }
  const bool on_predicate = type == ConditionType::kPredicated;
  const ControlFlow::ExecCondition wanted{type, on_predicate ? 0 : bool_constant_index, condition};
  if (IsInsideExecConditional(flow, wanted)) return;

  CloseExecConditionals(ctx);
  // Closing may have made the build point reachable again, at the merge block of a selection whose
  // body ended in a jump, so this test comes after it.
  if (!IsReachable(ctx)) return;
  const Value source =
      on_predicate ? ctx.guest.predicate.Load() : LoadBoolConstant(ctx, bool_constant_index);
  flow.exec_conditional.emplace(BeginIf(Equals(source, condition)));
  flow.exec_condition = wanted;
}

void PushLoopStack(const Pointer& stack, Value top) {
  // The top is in x: pushing e onto (a, b, c, d) gives (e, a, b, c), and the oldest entry is lost.
  stack.Store(Vector({top, stack.Load().Swizzle({0, 1, 2})}));
}

void PopLoopStack(const Pointer& stack) {
  // Turns (a, b, c, d) into (b, c, d, 0).
  stack.Store(Vector({stack.Load().Swizzle({1, 2, 3}), 0}));
}

}  // namespace

void BeginMainLoop(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  ControlFlow& flow = ctx.flow;
  const spv::Id entry_block = builder.getBuildPoint()->getId();
  flow.main_loop_header = &builder.makeNewBlock();
  spv::Block* const body = &builder.makeNewBlock();
  // Jumps need these two as targets from the start, but they are placed only in EndMainLoop, after
  // the blocks of the body.
  flow.main_loop_continue = builder.makeDetachedBlock();
  flow.main_loop_merge = builder.makeDetachedBlock();

  builder.createBranch(flow.main_loop_header);
  builder.setBuildPoint(flow.main_loop_header);
  const spv::Id main_loop_pc =
      NeedsMainSwitch(ctx) ? EmitProgramCounter(ctx, entry_block) : spv::NoResult;
  builder.createLoopMerge(flow.main_loop_merge.get(), flow.main_loop_continue.get(),
                          spv::LoopControlDontUnrollMask, {});
  // A block can hold only one merge instruction, and the header's is the loop's, so the switch
  // starts in a block of its own.
  builder.createBranch(body);
  builder.setBuildPoint(body);

  if (main_loop_pc != spv::NoResult) {
    flow.main_switch.emplace(main_loop_pc, spv::SelectionControlDontFlattenMask, builder);
    flow.main_switch->makeBeginCase(0);
  }
}

void EndGuestProgram(Context& ctx) {
  CloseExecConditionals(ctx);
  // Ends that broke out of the switch meet here. Without a switch they have branched straight to
  // the loop's merge block, and the build point may stay unreachable.
  if (ctx.flow.main_switch) ctx.flow.main_switch->makeEndSwitch();
}

void EndMainLoop(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  ControlFlow& flow = ctx.flow;
  if (IsReachable(ctx)) builder.createBranch(flow.main_loop_merge.get());

  builder.beginBlock(std::move(flow.main_loop_continue));
  if (flow.main_switch) EmitNextProgramCounter(ctx);
  builder.createBranch(flow.main_loop_header);

  builder.beginBlock(std::move(flow.main_loop_merge));
}

void ContinueAt(Context& ctx, uint32_t cf_index) {
  SpirvBuilder& builder = ctx.builder;
  ctx.flow.next_pc_operands.push_back(Int(builder, static_cast<int32_t>(cf_index)).id());
  ctx.flow.next_pc_operands.push_back(builder.getBuildPoint()->getId());
  builder.createBranch(ctx.flow.main_loop_continue.get());
}

void ProcessLabel(Context& ctx, uint32_t cf_index) {
  // The switch begins with case 0.
  if (cf_index == 0) return;
  // A case cannot start inside a selection that the previous case opened.
  CloseExecConditionals(ctx);
  ctx.flow.main_switch->makeFallThroughCase(cf_index);
}

void ProcessExecInstructionBegin(Context& ctx, const ParsedExecInstruction& exec) {
  UpdateExecConditionals(ctx, exec.type, exec.bool_constant_index, exec.condition);
}

void ProcessExecInstructionEnd(Context& ctx, const ParsedExecInstruction& exec) {
  if (!exec.is_end) return;
  // Only the predication closes: the program ends under the exec's condition, and invocations that
  // fail it go on after the selection.
  CloseInstructionPredication(ctx);
  if (!IsReachable(ctx)) return;
  if (ctx.flow.main_switch) {
    ctx.flow.main_switch->makeBreak();
  } else {
    ctx.builder.createBranch(ctx.flow.main_loop_merge.get());
  }
}

void ProcessLoopStartInstruction(Context& ctx, const ParsedLoopStartInstruction& loop) {
  CloseExecConditionals(ctx);
  if (!IsReachable(ctx)) return;
  const Value constant = LoadLoopConstant(ctx, loop.loop_constant_index);
  const Value count = ExtractField(constant, kLoopCount);
  // A skipped loop never reaches its end, so it must leave nothing on the stacks.
  If(count == 0, [&] { ContinueAt(ctx, loop.loop_skip_address); },
     {.control = spv::SelectionControlMaskNone, .then_weight = 1, .else_weight = 2});

  // A repeating loop starts from the current address of the enclosing loop, read before the push
  // moves it down.
  const Value address =
      loop.is_repeat ? ctx.guest.loop_address[0].Load() : AsInt(ExtractField(constant, kLoopStart));
  PushLoopStack(ctx.guest.loop_count, count);
  PushLoopStack(ctx.guest.loop_address, address);
}

void ProcessLoopEndInstruction(Context& ctx, const ParsedLoopEndInstruction& loop) {
  CloseExecConditionals(ctx);
  if (!IsReachable(ctx)) return;
  const GuestState& guest = ctx.guest;
  // The current pass is included: a loop of 3 passes arrives here with 3, 2 and 1, and goes on
  // after the last.
  const Value count = guest.loop_count[0].Load();
  // The count is 0 when a jump has entered the loop past its start.
  Value repeats = count > 1;
  if (loop.is_predicated_break) {
    // The break is taken when the predicate equals predicate_condition, so repeating needs the
    // opposite.
    repeats = repeats && Equals(guest.predicate.Load(), !loop.predicate_condition);
  }
  const auto repeat = [&] {
    const Value step =
        ExtractField(AsInt(LoadLoopConstant(ctx, loop.loop_constant_index)), kLoopStep);
    // A repeat changes the top entries in place: with start 2 and step 1 the address runs 2, 3, 4.
    // ContinueAt ends this path, so only a finished loop reaches the pops below.
    guest.loop_count[0].Store(count - 1);
    guest.loop_address[0].Store(guest.loop_address[0].Load() + step);
    ContinueAt(ctx, loop.loop_body_address);
  };
  If(repeats, repeat,
     {.control = spv::SelectionControlMaskNone, .then_weight = 2, .else_weight = 1});

  PopLoopStack(guest.loop_count);
  PopLoopStack(guest.loop_address);
}

void ProcessJumpInstruction(Context& ctx, const ParsedJumpInstruction& jump) {
  UpdateExecConditionals(ctx, jump.type, jump.bool_constant_index, jump.condition);
  // An exec selection that was kept may still contain an instruction's predication, which must not
  // decide the jump.
  CloseInstructionPredication(ctx);
  if (IsReachable(ctx)) ContinueAt(ctx, jump.target_address);
}

void ProcessAllocInstruction(Context& ctx, const ParsedAllocInstruction& alloc,
                             uint8_t pending_eM) {
  const bool starts_export = alloc.type == ucode::AllocType::kMemory;
  if (!ExportsMemory(ctx) || (pending_eM == 0 && !starts_export)) return;
  CloseExecConditionals(ctx);
  if (!IsReachable(ctx)) return;
  // The export reads the address and the data registers, so it comes before both are reset.
  if (pending_eM != 0) {
    ExportToMemory(ctx, pending_eM);
    ClearExportData(ctx, pending_eM);
  }
  if (starts_export) ctx.memexport.address.Store(0.0f);
}

void UpdateInstructionPredication(Context& ctx, bool predicated, bool condition) {
  ControlFlow& flow = ctx.flow;
  // Neighbouring instructions with one condition share a selection; NotePredicateWritten closes it
  // when the value may have changed.
  if (predicated && flow.predication && flow.predication_condition == condition) return;
  CloseInstructionPredication(ctx);
  if (!predicated || IsInsideExecConditional(flow, {ConditionType::kPredicated, 0, condition})) {
    return;
  }
  flow.predication.emplace(BeginIf(Equals(ctx.guest.predicate.Load(), condition), kMayFlatten));
  flow.predication_condition = condition;
}

void NotePredicateWritten(Context& ctx) {
  // The exec's selection stays open, since its instructions were admitted by the old value, but it
  // no longer counts as a test of the predicate.
  ctx.flow.exec_predicate_written = true;
  CloseInstructionPredication(ctx);
}

}  // namespace qor::graphics::spirv
