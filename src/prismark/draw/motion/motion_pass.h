#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "prismark/draw/state/draw_context.h"
#include "prismark/draw/state/shared_constants.h"

namespace prismark {

// The state with which a draw is repeated into the motion target: over exactly the depth that it
// has left, and without a trace in depth or stencil.
PipelineState MotionState(const PipelineState& state, gfx::Shader* vertex_shader,
                          gfx::Shader* pixel_shader);

// Keeps the frame's draws that have moved, and draws their motion vectors. Renderer thread only.
class MotionPass {
 public:
  struct Counts {
    uint32_t drawn = 0;
    uint32_t camera_moved = 0;
  };

  // `previous` stays valid for the frame. `reprojection` is that of the draw's own matrix.
  void KeepMotionDraw(const DrawContext& draw, const Pipeline& pipeline,
                      const SharedConstants& shared, const Float4* previous,
                      const Mat4d* reprojection);
  // Into the context's targets; leaves out the draws that move with the camera.
  Counts Draw(const Device& device, const PipelineBuffers& buffers,
              SharedConstantsUploader& uploader,
              const std::function<bool(const Mat4d&)>& moves_with_camera) const;

  bool empty() const { return draws_.empty(); }
  void Clear();

 private:
  struct MotionDraw {
    const Pipeline* pipeline;
    SharedConstants shared;
    size_t constants_offset;
    std::span<const Float4> previous;
    HostArea area;
    HostGeometry geometry;
    std::optional<Mat4d> reprojection;
  };

  bool UploadOwnConstants(gfx::Context* context, const PipelineBuffers& buffers,
                          const MotionDraw& draw) const;

  std::vector<MotionDraw> draws_;
  std::vector<Float4> constants_;
};

}  // namespace prismark
