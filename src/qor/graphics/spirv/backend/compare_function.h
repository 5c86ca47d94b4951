#pragma once

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

// A xenos::CompareFunction known at run time, decoded once for any number of comparisons.
class CompareFunction {
 public:
  // Reads the low three bits.
  explicit CompareFunction(Value function)
      : passes_less_(HasBits(function, xenos::CompareFunction::kLess)),
        passes_equal_(HasBits(function, xenos::CompareFunction::kEqual)),
        passes_greater_(HasBits(function, xenos::CompareFunction::kGreater)) {}

  // NaN passes nothing.
  Value Passes(Value a, Value b) const {
    return (a < b && passes_less_) || (a == b && passes_equal_) || (a > b && passes_greater_);
  }

 private:
  Value passes_less_;
  Value passes_equal_;
  Value passes_greater_;
};

}  // namespace qor::graphics::spirv
