/*
 * Decodes a guest routine into a list of instructions, analyses the whole list, then walks it once
 * in address order and appends C++ text to a body. The analyses come first because labels, jump
 * tables and unobserved state depend on code further on. Forms write through Line, which takes
 * operands from the current instruction, so that is set before a form runs. Local variables gather
 * in a text of their own that ends up ahead of the body. A word that cannot be decoded stops the
 * translation; a rejected instruction is only reported, and the walk goes on.
 */
#include "recompiler/emit/function_emitter.h"

#include <algorithm>
#include <iterator>

#include "recompiler/emit/operands.h"

namespace recompiler {

TranslatedFunction FunctionEmitter::Translate(const Program& program, const Routine& routine,
                                              Diagnostics& diagnostics) {
  FunctionEmitter emitter(program, routine, diagnostics);
  if (!emitter.DecodeRoutine()) return {};
  // FindLabels marks the case targets of these tables, so they have to be found before it runs.
  emitter.jump_tables_ = FindJumpTables(program, emitter.code_);
  emitter.FindLabels();
  emitter.unobserved_upper_words_ = FindUnobservedUpperWords(routine, emitter.code_);
  emitter.unobserved_flags_ = FindUnobservedConditionFlags(routine, emitter.code_);
  for (const Instruction& in : emitter.code_) emitter.EmitInstruction(in);
  emitter.EmitFallThrough();
  return {fmt::format("\nQOR_PPC_TRANSLATED_FUNC({}) {{\n{}{}}}\n", routine.name, emitter.locals_,
                      emitter.body_),
          std::move(emitter.callees_)};
}

bool FunctionEmitter::DecodeRoutine() {
  code_.reserve(routine_.range.size / 4);
  for (uint32_t address = routine_.range.address; address < routine_.range.end(); address += 4) {
    // The dereference relies on the program holding every word of the routine's range.
    const uint32_t word = *program_.ReadWord(address);
    const std::optional<Instruction> instruction = Decode(address, word);
    if (!instruction) {
      diagnostics_.Error("{:08X}: unknown instruction {:08X} in {}", address, word, routine_.name);
      return false;
    }
    code_.push_back(*instruction);
  }
  return true;
}

void FunctionEmitter::FindLabels() {
  is_label_.resize(code_.size());
  for (const Instruction& in : code_) {
    // Linking branches are calls and need no label. A target outside the routine must be skipped,
    // as IndexOf would give a position that is_label_ does not have.
    if (in.is_direct_branch() && !in.links() && routine_.range.Contains(in.branch_target())) {
      is_label_[IndexOf(in.branch_target())] = true;
    }
  }
  for (const JumpTable& table : jump_tables_) {
    for (const JumpTable::Case& entry : table.cases) is_label_[IndexOf(entry.target)] = true;
  }
}

void FunctionEmitter::EmitInstruction(const Instruction& in) {
  current_ = &in;
  if (is_label_[IndexOf(in.address)]) {
    // The empty statement after the colon gives the label something to stand on, even at the end
    // of the function.
    fmt::format_to(std::back_inserter(body_), "loc_{:08X}:;\n", in.address);
    // Jumps may arrive with the host in another flush mode than the preceding instruction left.
    ForgetFlushMode();
  }
  const auto& [group, form] = FindForm(*in.info);
  EmitFlushModeSwitch(group->mode);
  EmitEffectiveAddress(in);
  if (form->function != nullptr) {
    form->function(*this, in);
  } else if (!form->statements.empty()) {
    Line(form->statements);
  }
  // The base changes only after the form has run, so a store of the base register itself, as in
  // stwu r1,-16(r1), still writes the old value.
  if (in.Has(kUpdatesA)) {
    Line(IsUpperWordUnobserved(in.a) ? "$rA = ea;" : "$rA = WithLowWord($rA, ea);");
  }
  if (in.records()) group->record(*this, in);
  EmitJumpTableIndex(in);
}

void FunctionEmitter::EmitFlushModeSwitch(FlushMode needed) {
  if (needed == FlushMode::kIndeterminate || needed == flush_mode_) return;
  // With the current mode unknown the unconditional variant is written; after a known scalar mode,
  // a vector form gets enableFlushMode().
  LineFormat("ctx.fpscr.{}FlushMode{}();", needed == FlushMode::kVector ? "enable" : "disable",
             flush_mode_ == FlushMode::kIndeterminate ? "" : "Unconditional");
  flush_mode_ = needed;
}

void FunctionEmitter::EmitEffectiveAddress(const Instruction& in) {
  // As a base, register number 0 stands for the value zero and not for the content of r0.
  const bool has_base = in.a != 0;
  switch (in.info->encoding.format) {
    case Format::kDisplacement:
      Line(has_base ? "ea = u32($rA) + $simm;" : "ea = $simm;");
      break;
    case Format::kAlignedDisplacement:
      // The low two bits of this field belong to the opcode, so they are cleared: -7 becomes -8.
      LineFormat("ea = {}{};", has_base ? "u32($rA) + " : "", in.simm() & ~3);
      break;
    case Format::kIndexed:
    case Format::kVector128Indexed:
      Line(has_base ? "ea = u32($rA) + u32($rB);" : "ea = u32($rB);");
      break;
    default:
      return;
  }
  DeclareLocal("u32 ea;");
}

// The guest may reuse the index register before it branches, so the index is kept aside.
void FunctionEmitter::EmitJumpTableIndex(const Instruction& in) {
  if (!std::ranges::count(jump_tables_, std::optional(in.address), &JumpTable::scale_address))
    return;
  DeclareLocal(fmt::format("u32 index_{:08X} = 0;", in.address));
  // The form has already run, so rA holds the scaled index: 12 gives 3.
  LineFormat("index_{:08X} = u32($rA) / 4;", in.address);
}

// Code that runs off its end goes on in the routine that follows. Where none does, the function
// ends in a call that does not return.
void FunctionEmitter::EmitFallThrough() {
  const Instruction& last = code_.back();
  if (last.is_branch() && !last.links() && last.condition().always()) return;
  if (const Routine* next = program_.FindRoutine(last.next_address())) Line(CallStatement(*next));
}

void FunctionEmitter::Line(std::string_view statements) {
  body_ += "  ";
  if (!AppendWithOperands(body_, statements, *current_)) Reject("its form has an unknown operand");
  body_ += '\n';
}

void FunctionEmitter::Compare(uint32_t field, std::string_view type, std::string_view left,
                              std::string_view right) {
  // Bit 2 is eq, so when only eq is observed the flags are 0x4 and CompareFlags is told to write
  // that one alone. With none observed, no line is written.
  const uint32_t flags = ObservedFlags(field);
  if (flags == 0xF)
    return LineFormat("ctx.cr{}.compare<{}>({}, {}, ctx.xer);", field, type, left, right);
  if (flags == 0) return;
  LineFormat("CompareFlags<{}, 0x{:X}>(ctx.cr{}, {}, {}, ctx.xer);", type, flags, field, left,
             right);
}

void FunctionEmitter::Reject(std::string_view reason) {
  diagnostics_.Error("{:08X}: {} in {}: {}", current_->address, current_->info->mnemonic,
                     routine_.name, reason);
}

void FunctionEmitter::Warn(std::string_view reason) {
  diagnostics_.Warning("{:08X}: {} in {}: {}", current_->address, current_->info->mnemonic,
                       routine_.name, reason);
}

std::string FunctionEmitter::CallStatement(const Routine& callee) {
  callees_.push_back(&callee);
  return callee.name + "(ctx, base);";
}

void FunctionEmitter::DeclareLocal(std::string_view declaration) {
  // The search is for a substring, so asking again for `u32 ea;` adds nothing.
  if (locals_.find(declaration) == locals_.npos) locals_.append("  ").append(declaration) += '\n';
}

const JumpTable* FunctionEmitter::FindJumpTable() const {
  const auto found = std::ranges::find(jump_tables_, current_->address, &JumpTable::branch_address);
  return found == jump_tables_.end() ? nullptr : &*found;
}

}  // namespace recompiler
