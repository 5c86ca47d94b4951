#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/decode/jump_tables.h"
#include "recompiler/diagnostics.h"
#include "recompiler/emit/condition_flags.h"
#include "recompiler/emit/form.h"
#include "recompiler/emit/upper_words.h"
#include "recompiler/input/program.h"

namespace recompiler {

struct TranslatedFunction {
  std::string text;
  // The routines that the text names; one may appear more than once.
  std::vector<const Routine*> callees;
};

// Turns one guest routine into C++. The forms write their statements through it.
class FunctionEmitter {
 public:
  // The result is of no use when the translation added to `diagnostics`.
  static TranslatedFunction Translate(const Program& program, const Routine& routine,
                                      Diagnostics& diagnostics);

  const Program& program() const { return program_; }
  const Routine& routine() const { return routine_; }

  // Writes a line for the current instruction, whose operands stand for the `$` names.
  void Line(std::string_view statements);
  template <typename... Arguments>
  void LineFormat(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
    Line(fmt::format(format, std::forward<Arguments>(arguments)...));
  }

  // Reports why the current instruction cannot be translated.
  void Reject(std::string_view reason);
  // Reports why the current instruction's translation may not run as the guest's does.
  void Warn(std::string_view reason);

  // The statement that calls `callee`, which is remembered for the unit's declarations.
  std::string CallStatement(const Routine& callee);
  // A callee may leave the host in either flush mode.
  void ForgetFlushMode() { flush_mode_ = FlushMode::kIndeterminate; }
  // Adds a variable at the top of the function.
  void DeclareLocal(std::string_view declaration);
  // The table that the current instruction jumps through, or null.
  const JumpTable* FindJumpTable() const;
  // Nothing after the current instruction observes the upper word of general register `number`.
  bool IsUpperWordUnobserved(uint32_t number) const {
    return (unobserved_upper_words_[IndexOf(current_->address)] >> number & 1) != 0;
  }
  // The flags of condition field `field` that something after the current instruction observes,
  // lt in bit 0 up to so in bit 3.
  uint32_t ObservedFlags(uint32_t field) const {
    return ~unobserved_flags_[IndexOf(current_->address)] >> field * 4 & 0xF;
  }
  // Writes the compare of `left` and `right` as `type` into the observed flags of `field`.
  void Compare(uint32_t field, std::string_view type, std::string_view left,
               std::string_view right);

 private:
  FunctionEmitter(const Program& program, const Routine& routine, Diagnostics& diagnostics)
      : program_(program), routine_(routine), diagnostics_(diagnostics) {}

  bool DecodeRoutine();
  void FindLabels();
  void EmitInstruction(const Instruction& in);
  void EmitFlushModeSwitch(FlushMode needed);
  void EmitEffectiveAddress(const Instruction& in);
  void EmitJumpTableIndex(const Instruction& in);
  void EmitFallThrough();
  size_t IndexOf(uint32_t address) const { return (address - routine_.range.address) / 4; }

  const Program& program_;
  const Routine& routine_;
  Diagnostics& diagnostics_;

  std::vector<Instruction> code_;
  std::vector<bool> is_label_;
  std::vector<JumpTable> jump_tables_;
  std::vector<StateSet> unobserved_upper_words_;
  std::vector<StateSet> unobserved_flags_;

  const Instruction* current_ = nullptr;
  FlushMode flush_mode_ = FlushMode::kIndeterminate;
  std::string locals_;
  std::string body_;
  std::vector<const Routine*> callees_;
};

}  // namespace recompiler
