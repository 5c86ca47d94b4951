#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "prismark/post/mat4d.h"

namespace prismark {

using Float4 = std::array<float, 4>;

// Where four entries of a list of constants hold a matrix.
struct MatrixBlock {
  static constexpr uint32_t kEntries = 4;

  uint32_t index = 0;
  bool by_columns = false;

  Mat4d Read(const Float4* entries) const;
  void Write(const Mat4d& matrix, Float4* entries) const;
};

// The float constants that a draw's vertex shader reads, in the order of their registers and of
// the uploaded buffer. Both lists are equally long.
struct VertexConstants {
  std::span<const Float4> values;
  std::span<const uint8_t> registers;

  uint32_t size() const { return values.size(); }
  bool empty() const { return values.empty(); }
  // Whether so many entries from `index` on are there, and are consecutive registers.
  bool AreConsecutive(uint32_t index, uint32_t count) const {
    return index + count <= size() && registers[index] + count - 1 == registers[index + count - 1];
  }

  // The first perspective matrix.
  std::optional<MatrixBlock> FindPerspective() const;
  Mat4d Matrix(const MatrixBlock& block) const { return block.Read(values.data()); }
};

// Of the x, y and z components.
inline double Dot3(const Float4& a, const Float4& b) {
  return double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2];
}

// The affine transform with these first three rows.
Mat4d AffineFromRows(std::span<const Float4, 3> rows);

}  // namespace prismark
