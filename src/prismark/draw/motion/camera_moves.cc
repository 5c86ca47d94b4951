/*
 * Rewrites matrices in a draw's vertex constants so that models at the eye follow a smoothed
 * camera and the weapon layer takes a view-space move. The Note calls store the moves that later
 * draws look up, and EndFrame passes the frame's end on to them. MoveAttached derives the eye from
 * the perspective matrix, searches for a world matrix that a stored move fits, and writes both
 * matrices. MoveWeaponLayer checks the projection and writes only the one. A draw that fails a
 * test leaves `upload` untouched.
 */
#include "prismark/draw/motion/camera_moves.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "prismark/draw/notes/move_notes.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using Point = std::array<double, 3>;

constexpr uint32_t kWorldRows = 3;
constexpr double kEyeTolerance = 0.005;

// The point that a perspective matrix gives x = y = w = 0, if it is near the model's origin.
std::optional<Point> FindEyeNearby(const Mat4d& m) {
  constexpr double kFarthest = 25;
  // The determinant of the x, y and w rows with these columns.
  const auto determinant = [&m](size_t a, size_t b, size_t c) {
    const double *x = &m[0], *y = &m[4], *w = &m[12];
    return x[a] * (y[b] * w[c] - y[c] * w[b]) - x[b] * (y[a] * w[c] - y[c] * w[a]) +
           x[c] * (y[a] * w[b] - y[b] * w[a]);
  };
  const double whole = determinant(0, 1, 2);
  // An orthographic matrix ends up here: its w row is 0, 0, 0, 1, so the determinant vanishes and
  // there is no eye to divide out.
  if (std::abs(whole) < 1e-12) return std::nullopt;
  // Cramer's rule: the three rows times the eye must equal minus column 3, so each coordinate has
  // column 3 in place of its own column.
  const Point eye{-determinant(3, 1, 2) / whole, -determinant(0, 3, 2) / whole,
                  -determinant(0, 1, 3) / whole};
  return std::hypot(eye[0], eye[1], eye[2]) <= kFarthest ? std::optional(eye) : std::nullopt;
}

// Accepts three rows of sensible length that are nearly perpendicular to each other. The lengths
// may differ, so uneven scaling passes, and the translation in the fourth component is not looked
// at.
bool LooksLikeWorld(std::span<const Float4, kWorldRows> rows) {
  for (size_t a = 0; a < kWorldRows; ++a) {
    const Float4 &row = rows[a], &next = rows[(a + 1) % kWorldRows];
    const double length = std::sqrt(Dot3(row, row));
    const double cosine = Dot3(row, next) / (length * std::sqrt(Dot3(next, next)));
    // Written as a negated conjunction so that NaN is rejected too: every comparison with it is
    // false.
    if (!(length > 0.01 && length < 100 && std::abs(cosine) <= 0.05)) return false;
  }
  return true;
}

// Whether a world matrix could begin at this entry.
bool IsFreeRun(const VertexConstants& constants, uint32_t index, const MatrixBlock& block) {
  // The caller takes three entries from here without a bounds check of its own, so this must also
  // refuse a run that reaches past the last constant.
  return constants.AreConsecutive(index, kWorldRows) &&
         (index + kWorldRows <= block.index || index >= block.index + MatrixBlock::kEntries);
}

// The height scale may differ by one percent: for 2.0, about 1.98 to 2.02 passes. The depth offset
// must not be near zero because InClipSpace divides by it.
bool IsWeaponProjection(const GtaoProjection& projection, float weapon_py) {
  return std::abs(projection.py - weapon_py) <= 0.01f * weapon_py && projection.near_plane() < 1 &&
         std::abs(projection.depth_offset) >= 1e-9f;
}

// The view-space move as one of clip space.
Mat4d InClipSpace(const Mat4d& move, const GtaoProjection& projection) {
  const double px = projection.px, py = projection.py, cx = projection.cx, cy = projection.cy;
  const double a = projection.depth_scale, b = projection.depth_offset;
  // clang-format off
  const Mat4d project{px, 0,  cx, 0,
                      0,  py, cy, 0,
                      0,  0,  a,  b,
                      0,  0,  1,  0};
  // The exact inverse of `project`: clip w is the view depth, and (z - a * w) / b gives back 1.
  // Multiplied as project, move, unproject, the result can go in front of any matrix that ends in
  // this projection.
  const Mat4d unproject{1 / px, 0,      0,     -cx / px,
                        0,      1 / py, 0,     -cy / py,
                        0,      0,      0,     1,
                        0,      0,      1 / b, -a / b};
  // clang-format on
  return Mat4dMultiply(Mat4dMultiply(project, move), unproject);
}

}  // namespace

bool CameraMoves::AnyRecorded() const { return AnyAttachedMove() || weapon_move_.Holds(); }

void CameraMoves::NoteAttachedMove(const AttachedCameraMove& move) {
  attached_[next_attached_].Note(move);
  // A ring: the seventeenth move replaces the first. The position carries on across frames.
  next_attached_ = (next_attached_ + 1) % attached_.size();
}

void CameraMoves::EndFrame() {
  weapon_move_.EndFrame();
  for (FrameHeld<AttachedCameraMove>& attached : attached_) attached.EndFrame();
}

bool CameraMoves::AnyAttachedMove() const {
  return std::ranges::any_of(attached_, &FrameHeld<AttachedCameraMove>::Holds);
}

const AttachedCameraMove* CameraMoves::FindAttachedMove(const Point& eye,
                                                        const Mat4d& inverse_world) const {
  const AttachedCameraMove* nearest = nullptr;
  for (const FrameHeld<AttachedCameraMove>& held : attached_) {
    const AttachedCameraMove* attached = held.Get();
    if (!attached || !attached->Fits(eye, inverse_world, kEyeTolerance)) continue;
    // At equal distances the earlier slot wins.
    if (!nearest || attached->SquaredDistanceTo(eye) < nearest->SquaredDistanceTo(eye)) {
      nearest = attached;
    }
  }
  return nearest;
}

void CameraMoves::NoteWeaponLayerMove(const WeaponLayerMove& move) {
  if (move.on) {
    weapon_move_.Note(move);
  } else {
    // Switching off takes effect at once, so draws later in the same frame stay where the game put
    // them.
    weapon_move_.Forget();
  }
}

void CameraMoves::MoveAttached(const VertexConstants& constants, Float4* upload) {
  if (!AnyAttachedMove() || constants.size() < MatrixBlock::kEntries + kWorldRows) return;
  const std::optional<MatrixBlock> block = constants.FindPerspective();
  if (!block) return;
  const Mat4d matrix = constants.Matrix(*block);
  GtaoProjection projection;
  if (!GtaoProjection::FromMatrix(matrix, projection) || projection.near_plane() >= 0.5f) return;
  const std::optional<Point> eye = FindEyeNearby(matrix);
  if (!eye) return;
  CountModelAtEye();

  for (uint32_t first = 0; first < constants.size(); ++first) {
    if (!IsFreeRun(constants, first, *block)) continue;
    const auto rows = constants.values.subspan(first).first<kWorldRows>();
    if (!LooksLikeWorld(rows)) continue;
    const Mat4d world = AffineFromRows(rows);
    Mat4d inverse;
    if (!Mat4dInvert(world, inverse)) return;
    // The eye found above is in model space. The candidate world matrix takes it to world space,
    // where it can be compared with the cameras of the stored moves.
    const AttachedCameraMove* attached = FindAttachedMove(Mat4dTransform(world, *eye), inverse);
    if (!attached) continue;

    const Mat4d moved = Mat4dMultiply(attached->move, world);
    // The matrix includes the world transform, so the inverse strips that off and leaves view and
    // projection, to which the moved world is applied. The world rows are written as well, so that
    // whatever the shader computes from them agrees with the position.
    block->Write(Mat4dMultiply(Mat4dMultiply(matrix, inverse), moved), upload);
    for (uint32_t i = 0; i < kWorldRows; ++i)
      std::copy_n(&moved[4 * i], 4, upload[first + i].begin());
    ++moved_attached_;
    return;
  }
}

void CameraMoves::CountModelAtEye() {
  ++at_eye_;
  // The draw is already in at_eye_, but its move is counted only after this returns, so a move
  // made by the reporting draw falls into the next period.
  if (!attached_report_.Take()) return;
  QOR_LOG_INFO("[prismark] D154: draws of models at the eye {}, moved onto the frame's camera {}",
               at_eye_, moved_attached_);
  at_eye_ = moved_attached_ = 0;
}

void CameraMoves::MoveWeaponLayer(const VertexConstants& constants, Float4* upload) {
  const WeaponLayerMove* weapon = weapon_move_.Get();
  if (!weapon) return;
  CountWeaponCandidate();
  const std::optional<MatrixBlock> block = constants.FindPerspective();
  if (!block) {
    ++(constants.size() < MatrixBlock::kEntries ? weapon_.few_constants : weapon_.no_matrix_found);
    return;
  }
  const Mat4d matrix = constants.Matrix(*block);
  GtaoProjection projection;
  if (!GtaoProjection::FromMatrix(matrix, projection)) {
    ++weapon_.not_projection;
    return;
  }
  if (!IsWeaponProjection(projection, weapon->py)) {
    return ReportForeignProjection(projection, weapon->py);
  }
  Mat4d move;
  std::ranges::copy(weapon->move, move.begin());
  // The move goes to the left of the whole matrix, after model and view, so neither has to be
  // known separately.
  block->Write(Mat4dMultiply(InClipSpace(move, projection), matrix), upload);
  if (weapon_moved_report_.Take()) {
    QOR_LOG_INFO(
        "[prismark] weapon layer: a draw moved (near {:.3f}, far {:.2f}, px {:.3f}, py {:.3f}, "
        "block c{}{})",
        projection.near_plane(), projection.far_plane(), projection.px, projection.py,
        constants.registers[block->index], block->by_columns ? ", columns" : "");
  }
}

void CameraMoves::CountWeaponCandidate() {
  if (weapon_report_.Take()) {
    // Taken before the current draw is counted, since the reason for skipping it is not known yet.
    // The draw and its outcome then land in the same period.
    const WeaponCounts n = std::exchange(weapon_, {});
    QOR_LOG_INFO(
        "[prismark] weapon layer: {} draws looked at, {} with under 4 constants, {} without a "
        "perspective matrix, {} not a projection",
        n.looked_at, n.few_constants, n.no_matrix_found, n.not_projection);
  }
  ++weapon_.looked_at;
}

void CameraMoves::ReportForeignProjection(const GtaoProjection& projection, float weapon_py) {
  constexpr size_t kMostReports = 60;
  // Near plane in tenths plus height scale in fortieths times 1000. The near part stops at 990, so
  // it cannot run into the other: near 0.25 and py 1.5 give 2 + 60000 = 60002.
  const int64_t key = static_cast<int64_t>(std::min(projection.near_plane(), 99.0f) * 10) +
                      static_cast<int64_t>(std::min(projection.py, 1e9f) * 40) * 1000;
  // The size is tested first, so the set stops growing at 60 entries, and each key is logged once.
  if (foreign_projections_.size() >= kMostReports || !foreign_projections_.insert(key).second) {
    return;
  }
  QOR_LOG_INFO(
      "[prismark] weapon layer: not the weapon's (py {:.3f}, the weapon's {:.3f}; near {:.4f}, far "
      "{:.2f}, px {:.3f})",
      projection.py, weapon_py, projection.near_plane(), projection.far_plane(), projection.px);
}

}  // namespace prismark
