#pragma once

#include "sample/maths/maths.h"

namespace sample {

// `a` times `b`, with vector code that rounds as `operator*` of two matrices does. The matrices
// may lie anywhere, but `product` overlaps neither.
extern "C" void MultiplyMatrices(const Matrix* a, const Matrix* b, Matrix* product);

}  // namespace sample
