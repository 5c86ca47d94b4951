#pragma once

#include <span>
#include <string_view>

#include "recompiler/decode/instruction.h"

namespace recompiler {

class FunctionEmitter;

// Whether the host keeps denormals (scalar forms) or flushes them (vector forms). As a form's need,
// `kIndeterminate` means that either will do.
enum class FlushMode { kIndeterminate, kScalar, kVector };

// The C++ that some instructions become: fixed statements, with the `$` operands of operands.cc,
// or a function that writes them. The effective address, the update of the base register, the
// record step and the flush-mode switch are added around it by the emitter.
struct Form {
  using Function = void(FunctionEmitter& out, const Instruction& in);

  constexpr Form(std::string_view mnemonics, std::string_view statements)
      : mnemonics(mnemonics), statements(statements) {}
  constexpr Form(std::string_view mnemonics, Function* function)
      : mnemonics(mnemonics), function(function) {}

  // Separated by spaces. An instruction with the suffix 128 that no form names takes the form of
  // the instruction without it.
  std::string_view mnemonics;
  std::string_view statements;
  Function* function = nullptr;
};

// The forms of one class of instructions.
struct FormGroup {
  std::span<const Form> forms;
  FlushMode mode = FlushMode::kIndeterminate;
  // Writes the further statement of an instruction whose record bit is set.
  Form::Function* record = nullptr;
};

extern const FormGroup kBranchForms;
extern const FormGroup kIntegerForms;
extern const FormGroup kConditionForms;
extern const FormGroup kSystemForms;
extern const FormGroup kIntegerMemoryForms;
extern const FormGroup kFloatMemoryForms;
extern const FormGroup kFloatForms;
extern const FormGroup kFloatStatusForms;
extern const FormGroup kVectorMemoryForms;
extern const FormGroup kVectorPermuteForms;
extern const FormGroup kVectorFloatForms;
extern const FormGroup kVectorIntegerForms;

struct FormChoice {
  const FormGroup* group = nullptr;
  const Form* form = nullptr;
};

// The form of a row of the instruction table; every row has one.
const FormChoice& FindForm(const InstructionInfo& info);

}  // namespace recompiler
