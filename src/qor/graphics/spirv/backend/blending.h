#pragma once

// The guest's blend equations, with factors and operations chosen at run time. Each function serves
// the colour part, as float3, or the alpha part, as float.

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

// What a part of the render target can hold. Only fixed-point parts are clamped during blending.
struct BlendRange {
  Value is_fixed_point;
  Value lowest;
  Value highest;
};

struct BlendEquation {
  Value op;                  // xenos::BlendOp
  Value source_factor;       // xenos::BlendFactor
  Value destination_factor;  // xenos::BlendFactor
};

// For the alpha part, `color` is the alpha too.
struct BlendOperand {
  Value color;
  Value alpha;
};

struct BlendOperands {
  BlendOperand source;
  BlendOperand destination;
  BlendOperand constant;
};

Value FSI_FlushNaNClampAndInBlending(Value value, const BlendRange& range);

// One operand of the colour part (float3) or of the alpha part (float) times its factor, clamped to
// the range. The alpha part takes every operand's alpha.
Value FSI_ApplyColorBlendFactor(Value value, Value factor, const BlendOperands& operands,
                                const BlendRange& range);
Value FSI_ApplyAlphaBlendFactor(Value value, Value factor, const BlendOperands& operands,
                                const BlendRange& range);

// The source and the constant must have been through FSI_FlushNaNClampAndInBlending. Packing clamps
// the result.
Value FSI_BlendColorOrAlphaWithUnclampedResult(const BlendEquation& equation,
                                               const BlendOperands& operands,
                                               const BlendRange& range);

}  // namespace qor::graphics::spirv
