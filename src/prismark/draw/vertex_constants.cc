/*
 * Reads, writes and finds matrices among a vertex shader's constants, with the search left to
 * CameraVote.
 */
#include "prismark/draw/vertex_constants.h"

#include <algorithm>

#include "prismark/post/camera_vote.h"

namespace prismark {

Mat4d MatrixBlock::Read(const Float4* entries) const {
  return CameraVote::MatrixAt(reinterpret_cast<const float*>(entries), index, by_columns);
}

void MatrixBlock::Write(const Mat4d& matrix, Float4* entries) const {
  // For storage by columns, transposing makes each row of `stored` a column of the matrix. With
  // index 5, i = 2 copies elements 8 to 11 into entry 7.
  const Mat4d stored = by_columns ? Mat4Transposed(matrix.data()) : matrix;
  for (uint32_t i = 0; i < kEntries; ++i)
    std::copy_n(&stored[4 * i], 4, entries[index + i].begin());
}

std::optional<MatrixBlock> VertexConstants::FindPerspective() const {
  MatrixBlock block;
  const bool found =
      CameraVote::FindMatrix(reinterpret_cast<const float*>(values.data()), registers.data(),
                             size(), block.index, block.by_columns);
  return found ? std::optional(block) : std::nullopt;
}

Mat4d AffineFromRows(std::span<const Float4, 3> rows) {
  // The identity leaves 0, 0, 0, 1 as the fourth row.
  Mat4d matrix = kMat4dIdentity;
  for (size_t i = 0; i < rows.size(); ++i) std::ranges::copy(rows[i], &matrix[4 * i]);
  return matrix;
}

}  // namespace prismark
