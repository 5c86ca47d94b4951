// Scalar floating point. Everything is computed in double precision, in the rounding mode that the
// host control register carries; of the guest status register only that mode exists.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// The exception summary that a record form copies is not kept, and so reads as clear.
void Record(FunctionEmitter& out, const Instruction&) { out.Line("ctx.cr1.setFromBits(0);"); }

constexpr Form kArithmetic[] = {
    {"fadd", "$fD = $fA + $fB;"},
    {"fsub", "$fD = $fA - $fB;"},
    {"fmul", "$fD = $fA * $fC;"},
    {"fdiv", "$fD = $fA / $fB;"},
    {"fsqrt", "$fD = sqrt($fB);"},
    {"fmadd", "$fD = fma($fA, $fC, $fB);"},
    {"fmsub", "$fD = fma($fA, $fC, -$fB);"},
    {"fnmadd", "$fD = -fma($fA, $fC, $fB);"},
    {"fnmsub", "$fD = -fma($fA, $fC, -$fB);"},

    {"fadds", "$fD = RoundToSingle($fA + $fB);"},
    {"fsubs", "$fD = RoundToSingle($fA - $fB);"},
    {"fmuls", "$fD = RoundToSingle($fA * $fC);"},
    {"fdivs", "$fD = RoundToSingle($fA / $fB);"},
    {"fsqrts", "$fD = RoundToSingle(sqrt($fB));"},
    {"fmadds", "$fD = MultiplyAddSingle($fA, $fC, $fB);"},
    {"fmsubs", "$fD = MultiplyAddSingle($fA, $fC, -$fB);"},
    {"fnmadds", "$fD = -MultiplyAddSingle($fA, $fC, $fB);"},
    {"fnmsubs", "$fD = -MultiplyAddSingle($fA, $fC, -$fB);"},
    {"fres", "$fD = RoundToSingle(1.0 / $fB);"},
    {"frsqrte", "$fD = RoundToSingle(1.0 / sqrt($fB));"},

    {"fsel", "$fD = $fA >= 0.0 ? $fC : $fB;"},
    {"fmr", "$fD = $fB;"},
    {"fneg", "$fD = -$fB;"},
    {"fabs", "$fD = fabs($fB);"},
    {"fnabs", "$fD = -fabs($fB);"},

    {"frsp", "$fD = RoundToSingle($fB);"},
    {"fcfid", "$fD = double(s64(ToBits($fB)));"},
    {"fctiw", "$fD = FromBits(ConvertToWord<Rounding::kCurrentMode>($fB));"},
    {"fctiwz", "$fD = FromBits(ConvertToWord<Rounding::kTruncate>($fB));"},
    {"fctid", "$fD = FromBits(ConvertToDoubleword<Rounding::kCurrentMode>($fB));"},
    {"fctidz", "$fD = FromBits(ConvertToDoubleword<Rounding::kTruncate>($fB));"},

    {"fcmpu fcmpo", "$crD.compare($fA, $fB);"},
};

// The rounding mode is the last two bits of the status register, in its last field.
void MoveImmediateToStatusField(FunctionEmitter& out, const Instruction& in) {
  if (in.target_field() == 7) out.LineFormat("ctx.fpscr.storeFromGuest({});", in.Field(12, 4));
}

void ChangeStatusBit(FunctionEmitter& out, const Instruction& in) {
  if (in.d < 30) return;
  out.LineFormat("ctx.fpscr.storeFromGuest(ctx.fpscr.loadFromHost() {}{});",
                 in.Is("mtfsb1") ? "| " : "& ~", 1 << (31 - in.d));
}

void MoveStatusFieldToCondition(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat("$crD.setFromBits({});", in.Field(18, 3) == 7 ? "ctx.fpscr.loadFromHost()" : "0");
}

constexpr Form kStatus[] = {
    {"mffs", "$fD = FromBits(ctx.fpscr.loadFromHost());"},
    {"mtfsf", "ctx.fpscr.storeFromGuest(ToBits($fB));"},
    {"mtfsfi", MoveImmediateToStatusField},
    {"mtfsb0 mtfsb1", ChangeStatusBit},
    {"mcrfs", MoveStatusFieldToCondition},
};

}  // namespace

const FormGroup kFloatForms{kArithmetic, FlushMode::kScalar, Record};
const FormGroup kFloatStatusForms{.forms = kStatus, .record = Record};

}  // namespace recompiler
