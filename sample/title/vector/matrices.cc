// Built with AltiVec, as the game's maths is.

#include "sample/title/vector/matrices.h"

#include <altivec.h>

namespace sample {
namespace {

using Row = __vector float;

// The usual pair of aligned loads, aligned by a permute.
Row Load(const Vec4& row) {
  const float* at = &row.x;
  return vec_perm(vec_ld(0, at), vec_ld(15, at), vec_lvsl(0, at));
}

// Rotated to the row's place in its quadwords, then stored a word at a time.
void Store(Vec4& row, Row value) {
  float* at = &row.x;
  const Row turned = vec_perm(value, value, vec_lvsr(0, at));
  for (int i = 0; i < 4; ++i) vec_ste(turned, 4 * i, at);
}

}  // namespace

// Each row of the product sums the rows of `b` in the order in which `operator*` does.
extern "C" void MultiplyMatrices(const Matrix* a, const Matrix* b, Matrix* product) {
  const Row b0 = Load(b->rows[0]), b1 = Load(b->rows[1]);
  const Row b2 = Load(b->rows[2]), b3 = Load(b->rows[3]);
  for (int i = 0; i < 4; ++i) {
    const Row row = Load(a->rows[i]);
    Store(product->rows[i], b0 * vec_splat(row, 0) + b1 * vec_splat(row, 1) +
                                b2 * vec_splat(row, 2) + b3 * vec_splat(row, 3));
  }
}

}  // namespace sample
