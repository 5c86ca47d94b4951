#pragma once

#include <array>
#include <chrono>
#include <set>

#include "prismark/draw/notes/frame_held.h"
#include "prismark/draw/notes/move_notes.h"
#include "prismark/draw/vertex_constants.h"
#include "prismark/post/gtao_projection.h"
#include "qor/logging/log_period.h"

namespace prismark {

// Applies the moves of notes/move_notes.h to the draws that they are meant for. Both read the
// game's constants and write only what they change into `upload`, which has the same layout.
// Renderer thread only.
class CameraMoves {
 public:
  bool AnyRecorded() const;

  // Noted in order with the game's draws, the move holds for the rest of the frame and the next.
  void NoteWeaponLayerMove(const WeaponLayerMove& move);
  // The same for the moves of the smoothed camera; the last 16 are kept.
  void NoteAttachedMove(const AttachedCameraMove& move);
  void EndFrame();

  // Carries the models that sit at the eye along with the smoothed camera.
  void MoveAttached(const VertexConstants& constants, Float4* upload);
  // Moves, in view space, what is drawn with the weapon's projection.
  void MoveWeaponLayer(const VertexConstants& constants, Float4* upload);

 private:
  using First = qor::LogPeriod::First;

  struct WeaponCounts {
    uint32_t looked_at = 0, few_constants = 0, no_matrix_found = 0, not_projection = 0;
  };

  // The held move whose camera is nearest to `eye` and that follows the model.
  const AttachedCameraMove* FindAttachedMove(const std::array<double, 3>& eye,
                                             const Mat4d& inverse_world) const;
  bool AnyAttachedMove() const;
  void CountModelAtEye();
  void CountWeaponCandidate();
  void ReportForeignProjection(const GtaoProjection& projection, float weapon_py);

  std::array<FrameHeld<AttachedCameraMove>, 16> attached_;
  size_t next_attached_ = 0;
  uint32_t at_eye_ = 0;
  uint32_t moved_attached_ = 0;
  qor::LogPeriod attached_report_{std::chrono::seconds(10), First::kAfterPeriod};

  FrameHeld<WeaponLayerMove> weapon_move_;
  WeaponCounts weapon_;
  qor::LogPeriod weapon_report_{std::chrono::seconds(3), First::kAfterPeriod};
  qor::LogPeriod weapon_moved_report_{std::chrono::seconds(10), First::kAtOnce};
  std::set<int64_t> foreign_projections_;
};

}  // namespace prismark
