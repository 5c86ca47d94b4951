// Writes matrix products of the title's vector code to standard output, for the emulator: for each
// case the two factors and the product, as they lie in memory.

#include "sample/title/vector/matrices.h"
#include "sample/toolchain/linux.h"

namespace {

using sample::Matrix;

constexpr int kCases = 64;

uint32_t seed = 12345;

// Multiples of 1/64 with a few orders of magnitude between them, so that sums round.
float NextValue() {
  seed = seed * 1664525 + 1013904223;
  const float scales[] = {1.0f / 64, 1, 1000, 1.0f / 4096};
  return static_cast<float>(static_cast<int32_t>(seed >> 20) - 2048) * scales[seed >> 6 & 3];
}

Matrix NextMatrix() {
  Matrix matrix;
  for (auto& row : matrix.rows) row = {NextValue(), NextValue(), NextValue(), NextValue()};
  return matrix;
}

// Each case at other offsets from a quadword, so that every alignment is run.
struct alignas(16) Case {
  char before_a[4];
  Matrix a;
  char before_b[8];
  Matrix b;
  char before_product[12];
  Matrix product;
};

}  // namespace

extern "C" void Main(const char**) {
  Case c;
  for (int i = 0; i < kCases; ++i) {
    c.a = NextMatrix();
    c.b = NextMatrix();
    sample::MultiplyMatrices(&c.a, &c.b, &c.product);
    const Matrix* written[] = {&c.a, &c.b, &c.product};
    for (const Matrix* matrix : written) guest::linux_call::Write(matrix, sizeof *matrix);
  }
  guest::linux_call::Exit(0);
}
