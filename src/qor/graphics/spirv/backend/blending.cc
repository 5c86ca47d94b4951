/*
 * Emits shader code that blends a source with a destination when the operation and factors are
 * known only at run time. The switch on the operation comes first: minimum and maximum take the
 * operands unscaled, and the others scale both by their factors before adding or subtracting.
 * Scaling goes through ApplyBlendFactor, which deals with the zero factor, and Multiply, which
 * switches over the table of operand factors. Scaled terms are clamped for fixed-point targets,
 * but the final sum is not.
 */
#include "qor/graphics/spirv/backend/blending.h"

#include <span>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/spirv/branching.h"

namespace qor::graphics::spirv {
namespace {

using xenos::BlendFactor;

// A factor that is an operand's colour or alpha, or one minus that.
struct OperandFactor {
  // A member pointer lets the constant table name an operand before there is a BlendOperands to
  // take it from.
  BlendOperand BlendOperands::*operand;
  bool is_inverted;
  BlendFactor of_color;
  BlendFactor of_alpha;
};

// Zero, one and the saturated source alpha have no row: ApplyBlendFactor handles zero, one falls
// to the default in Multiply, and the last has its own case there.
constexpr OperandFactor kOperandFactors[] = {
    {&BlendOperands::source, false, BlendFactor::kSrcColor, BlendFactor::kSrcAlpha},
    {&BlendOperands::source, true, BlendFactor::kOneMinusSrcColor, BlendFactor::kOneMinusSrcAlpha},
    {&BlendOperands::destination, false, BlendFactor::kDstColor, BlendFactor::kDstAlpha},
    {&BlendOperands::destination, true, BlendFactor::kOneMinusDstColor,
     BlendFactor::kOneMinusDstAlpha},
    {&BlendOperands::constant, false, BlendFactor::kConstantColor, BlendFactor::kConstantAlpha},
    {&BlendOperands::constant, true, BlendFactor::kOneMinusConstantColor,
     BlendFactor::kOneMinusConstantAlpha},
};

// Codes that name no factor act as one.
Value Multiply(Value value, Value factor, const BlendOperands& operands) {
  Switch<Value> product(factor);
  for (const OperandFactor& row : kOperandFactors) {
    const BlendOperand& operand = operands.*row.operand;
    const auto times = [&](Value scale) {
      return value * (row.is_inverted ? 1.0f - scale : scale);
    };
    // In the alpha part both codes mean the same scale, so they share a case and the arithmetic is
    // emitted once.
    if (operand.color.SameAs(operand.alpha)) {
      product.Case({row.of_color, row.of_alpha}, [&] { return times(operand.alpha); });
    } else {
      product.Case({row.of_color}, [&] { return times(operand.color); });
      product.Case({row.of_alpha}, [&] { return times(operand.alpha); });
    }
  }
  product.Case({BlendFactor::kSrcAlphaSaturate}, [&] {
    return value * NMin(operands.source.alpha, 1.0f - operands.destination.alpha);
  });
  // Reached by the factor one. Zero has no case either, so callers must have dealt with it, as
  // ApplyBlendFactor does.
  return product.End(value);
}

// The zero factor gives 0 even for an infinite or NaN value.
Value ApplyBlendFactor(Value value, Value factor, const BlendOperands& operands,
                       const BlendRange& range) {
  const auto scale = [&] {
    return FSI_FlushNaNClampAndInBlending(Multiply(value, factor, operands), range);
  };
  // Without this branch an infinite value times 0 would be NaN, and outside fixed point nothing
  // would flush it.
  return IfElse(factor != BlendFactor::kZero, scale, 0.0f);
}

// Compares the identity of the values while the shader is being built, not their contents at run
// time. A caller marks the alpha part by putting one Value in both fields.
bool IsAlphaPart(const BlendOperands& operands) {
  return operands.source.color.SameAs(operands.source.alpha);
}

}  // namespace

Value FSI_FlushNaNClampAndInBlending(Value value, const BlendRange& range) {
  // NaN is flushed first, because clamping one has no dependable result.
  const auto clamp = [&] { return Clamp(FlushNan(value), range.lowest, range.highest); };
  return IfElse(range.is_fixed_point, clamp, value);
}

Value FSI_ApplyColorBlendFactor(Value value, Value factor, const BlendOperands& operands,
                                const BlendRange& range) {
  return ApplyBlendFactor(value, factor, operands, range);
}

// Puts each operand's alpha in both fields, so that a colour code used as an alpha factor, such as
// kSrcColor, scales by alpha.
Value FSI_ApplyAlphaBlendFactor(Value value, Value factor, const BlendOperands& operands,
                                const BlendRange& range) {
  const auto alpha_of = [](const BlendOperand& operand) {
    return BlendOperand{operand.alpha, operand.alpha};
  };
  return ApplyBlendFactor(
      value, factor,
      {alpha_of(operands.source), alpha_of(operands.destination), alpha_of(operands.constant)},
      range);
}

Value FSI_BlendColorOrAlphaWithUnclampedResult(const BlendEquation& equation,
                                               const BlendOperands& operands,
                                               const BlendRange& range) {
  using enum xenos::BlendOp;
  const Value source = operands.source.color;
  const Value destination = operands.destination.color;
  Switch<Value> result(equation.op);
  result.Case({kMin}, [&] { return Min(source, destination); });
  result.Case({kMax}, [&] { return Max(source, destination); });
  return result.Default([&] {
    const auto apply =
        IsAlphaPart(operands) ? FSI_ApplyAlphaBlendFactor : FSI_ApplyColorBlendFactor;
    const Value source_term = apply(source, equation.source_factor, operands, range);
    const Value destination_term = apply(destination, equation.destination_factor, operands, range);
    // A second switch on the same operation, inside the default of the first, lets the scaling be
    // emitted once for all that need it. Terms of 0.25 and 0.75 give -0.5 for subtract, 0.5 for
    // reverse subtract and 1 for add.
    Switch<Value> sum(equation.op);
    sum.Case({kSubtract}, [&] { return source_term - destination_term; });
    sum.Case({kRevSubtract}, [&] { return destination_term - source_term; });
    return sum.Default([&] { return source_term + destination_term; });
  });
}

}  // namespace qor::graphics::spirv
