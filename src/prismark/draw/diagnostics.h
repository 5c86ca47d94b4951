#pragma once

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "prismark/draw/state/draw_context.h"
#include "prismark/profile/guest_program.h"
#include "qor/base/clock.h"

namespace prismark {

// Tells where a program came from whose analysis has failed.
void LogProgramOrigin(qor::graphics::xenos::ShaderType type, const GuestProgram& program);
// One line of the scope research; `target` is the first that the draw has.
void LogScopeResearch(const DrawContext& draw, const HostTarget* target, ScopeWatch& scope);

// What `prismark_draw_log` and the PMX_ switches, as they are at construction, ask to see of draws.
// Renderer thread only.
class DrawDiagnostics {
 public:
  DrawDiagnostics();

  // Once the primitives are processed. False when the draw is to be left out.
  bool Inspect(const DrawContext& draw, uint64_t frame);
  // Once the draw is placed.
  void ProbePlaced(const DrawContext& draw, uint64_t frame);
  bool wants_constants() const { return sky_probe_ == '2' || near_dump_after_; }

 private:
  using AllConstants = std::array<Float4, qor::graphics::xenos::kFloatConstantsPerStage>;

  // How the constants of one vertex shader change from frame to frame.
  struct ConstantWatch {
    uint64_t vertex_hash = 0;
    int32_t traced_register = -1;
    std::optional<uint64_t> frame;
    AllConstants last{};
    uint32_t frames = 0;
    uint32_t changed_frames = 0;
    std::array<uint32_t, std::tuple_size_v<AllConstants>> changes{};
  };

  void LogDraw(const DrawContext& draw);
  void DumpDraw(const DrawContext& draw);
  void WatchConstants(const DrawContext& draw, uint64_t frame);
  void DumpNearDraw(const DrawContext& draw, uint64_t frame);
  void ProbeSky(const DrawContext& draw, uint64_t frame);
  void ProbeSkyMatrices(const DrawContext& draw, uint64_t frame);

  const qor::Clock::time_point start_ = qor::Clock::now();
  int32_t logged_draws_ = 0;
  const std::optional<double> dump_draws_after_;
  uint32_t dumped_draws_ = 0;
  uint64_t dump_vertex_hash_;
  uint64_t dump_pixel_hash_;
  const std::set<uint64_t> skipped_vertex_hashes_;
  const std::set<uint64_t> skipped_pixel_hashes_;
  ConstantWatch constants_;

  const std::optional<double> near_dump_after_;
  uint64_t near_dump_frames_ = 4;
  std::optional<uint64_t> near_dump_first_frame_;

  char sky_probe_ = 0;
  uint64_t sky_probe_frame_ = 0;
  std::set<std::pair<uint64_t, uint64_t>> probed_;
};

}  // namespace prismark
