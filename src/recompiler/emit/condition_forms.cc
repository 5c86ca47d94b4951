// Integer compares and the instructions that work on the condition register itself.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"
#include "recompiler/emit/operands.h"

namespace recompiler {
namespace {

void Compare(FunctionEmitter& out, const Instruction& in) {
  const bool is_unsigned = in.Is("cmpl") || in.Is("cmpli");
  const std::string_view right = in.Is("cmpi") ? "$simm" : in.Is("cmpli") ? "$uimm" : "$rB";
  out.Compare(in.target_field(),
              fmt::format("{}{}", is_unsigned ? 'u' : 's', in.compares_doublewords() ? 64 : 32),
              "$rA", right);
}

// Bits 6 to 9 of the word are the operation's truth table, indexed by the two source flags.
void FlagLogic(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat("{} = 0b{:04b} >> ({} * 2 + {}) & 1;", ConditionFlag(in.d), in.Field(6, 4),
                 ConditionFlag(in.a), ConditionFlag(in.b));
}

void MoveToFields(FunctionEmitter& out, const Instruction& in) {
  const uint32_t selected = in.Field(12, 8);
  for (uint32_t field = 0; field < 8; ++field) {
    if ((selected & 0x80 >> field) == 0) continue;
    out.LineFormat("ctx.cr{}.setFromBits($rS >> {});", field, 28 - 4 * field);
  }
}

constexpr Form kForms[] = {
    {"cmp cmpi cmpl cmpli", Compare},
    {"crand crandc cror crorc crxor crnand crnor creqv", FlagLogic},
    {"mcrf", "$crD = $crS;"},
    {"mfcr", "$rD = PackConditionRegister(ctx);"},
    {"mtcrf", MoveToFields},
};

}  // namespace

const FormGroup kConditionForms{kForms};

}  // namespace recompiler
