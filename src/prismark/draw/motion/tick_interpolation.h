#pragma once

#include <array>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "prismark/draw/vertex_constants.h"
#include "qor/base/clock.h"

namespace prismark {

// The game moves things in a 30 Hz tick and draws them there again and again. This follows each
// object's perspective matrix from frame to frame and draws it between its last two ticks, so the
// picture is a tick behind but smooth. Renderer thread only.
class TickInterpolation {
 public:
  // Why a matrix was not blended.
  enum Reason { kInstances, kNew, kEveryFrame, kStill, kLowFrameRate, kLate, kJump, kReasonCount };

  TickInterpolation();

  // Draws of one object have one key. Writes only a blended matrix into `upload`, which has the
  // layout of the constants.
  void TickInterpolate(uint64_t key, uint64_t vertex_hash, const VertexConstants& constants,
                       Float4* upload);
  void EndFrame();

  // In the current period of the statistics.
  uint64_t refused(Reason reason) const { return period_.refused[reason]; }

 private:
  // Four registers, as they are.
  using Block = std::array<float, 16>;

  // One drawn instance of an object.
  struct TickEntry {
    std::optional<Block> previous;
    Block current{};
    Block drawn{};  // As the game gave it last.
    std::optional<Block> blended;
    double since_tick = 0;
    uint64_t last_frame = 0;
    uint32_t still_frames = 0;
    bool held = false;  // The previous tick's value lasted more than a frame.
  };

  // A move from the current tick's camera to the previous one's, as some blended matrices had it.
  struct TickCandidate {
    Mat4d reference;
    Mat4d sum;
    uint32_t count;
  };

  struct Period {
    uint64_t blended = 0, camera_blended = 0, no_matrix = 0;
    std::array<uint64_t, kReasonCount> refused{};
  };

  const TickEntry& TickBlock(uint64_t key, const Block& block, const MatrixBlock& place);
  TickEntry* FindContinued(std::vector<TickEntry>& entries, const Block& block) const;
  TickEntry& StartEntry(std::vector<TickEntry>& entries, const Block& block) const;
  std::optional<Reason> Advance(TickEntry& entry, const Block& block) const;
  std::optional<Reason> Blend(TickEntry& entry, bool by_columns);
  void OfferCameraMove(const TickEntry& entry, bool by_columns);
  std::optional<Mat4d> AgreedCameraMove() const;
  void BlendWithCamera(TickEntry& entry, bool by_columns);
  void EndPeriod();

  void TraceBlend(uint64_t key, const TickEntry& entry) const;
  void TraceChangedAgain(uint64_t key, const TickEntry& entry, const Block& block, uint32_t index);
  void TraceNoMatrix(uint64_t vertex_hash, const VertexConstants& constants);

  std::unordered_map<uint64_t, std::vector<TickEntry>> tick_history_;
  uint64_t frame_index_ = 1;
  double frame_seconds_ = 0;
  std::optional<qor::Clock::time_point> frame_clock_;

  // Of the frame's first blended matrix.
  std::optional<double> frame_factor_;
  uint64_t blended_this_frame_ = 0;
  uint64_t blended_last_frame_ = 0;
  std::vector<TickCandidate> tick_candidates_;
  uint32_t candidate_tries_ = 0;
  // Of the last frame whose candidates agreed.
  std::optional<Mat4d> camera_delta_;
  Period period_;

  const char trace_;
  uint32_t trace_count_ = 0;
  std::set<uint64_t> traced_shaders_;
};

}  // namespace prismark
