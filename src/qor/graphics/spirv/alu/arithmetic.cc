#include "qor/graphics/spirv/alu/arithmetic.h"

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {

LoadedOperand::LoadedOperand(Context& ctx, const InstructionOperand& operand)
    : operand_(&operand), storage_(LoadOperandStorage(ctx, operand)) {}

Value LoadedOperand::Get(uint32_t components) const {
  return GetOperandComponents(storage_, *operand_, components);
}

bool LoadedOperand::Matches(const LoadedOperand& other, uint32_t components) const {
  return !(components & ~operand_->GetIdenticalComponents(*other.operand_));
}

Value ZeroIfAnyOperandIsZero(Value product, Value a, Value b) {
  // Two ordered comparisons find a zero beside a NaN, and either sign of zero, as the smaller of
  // the absolute values compared with zero would; drivers that keep NaNs and signed zeros make
  // that minimum and the absolute values cost several operations each.
  return Select(a == 0.0f || b == 0.0f, 0.0f, product);
}

Value Multiply(const LoadedOperand& a, const LoadedOperand& b, uint32_t components) {
  const Value first = a.Get(components);
  // A square cannot be zero times infinity.
  if (a.Matches(b, components)) return first * first;
  const Value second = b.Get(components);
  return ZeroIfAnyOperandIsZero(first * second, first, second);
}

Value SelectByComparison(spv::Op comparison, Value a, Value b) {
  return a.SameAs(b) ? a : Select(Compare(comparison, a, b), a, b);
}

void StoreAddressRegister(Context& ctx, Value value) {
  ctx.guest.address_register.Store(ToInt(NClamp(Floor(value), -256.0f, 255.0f)));
}

void KillPixel(Context& ctx, Value condition, uint8_t pending_eM) {
  if (!ctx.is_pixel_shader()) return;
  const auto kill = [&] {
    ExportToMemory(ctx, pending_eM);
    if (ctx.fragment.kill_pixel.exists()) ctx.fragment.kill_pixel.Store(true);
    if (ctx.features.demote_to_helper_invocation) {
      ctx.builder.createNoResultOp(spv::OpDemoteToHelperInvocationEXT);
    }
  };
  If(condition, kill, kMayFlatten);
}

}  // namespace qor::graphics::spirv
