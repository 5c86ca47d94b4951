#pragma once

#include <cstdint>
#include <optional>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/shader/interpreter.h"
#include "qor/graphics/shader/shader.h"
#include "qor/memory/memory.h"

namespace qor::graphics {

// Finds how far down its surface a draw can reach, so that it claims no more of EDRAM than it
// must. Surfaces have no height, and draws in screen coordinates often have no useful scissor or
// viewport either: for those the vertex shader runs on the CPU. Backend's thread only.
class DrawExtentEstimator {
 public:
  DrawExtentEstimator(const RegisterFile& register_file, const memory::Memory& memory);

  // The first row of pixels that the draw in the register file leaves alone; never too small.
  uint32_t EstimateMaxY(const Shader& vertex_shader);

 private:
  // Keeps what decides where a vertex lands vertically.
  class PositionYExportSink final : public ShaderInterpreter::ExportSink {
   public:
    void Export(ucode::ExportRegister export_register, const float* values,
                uint32_t write_mask) override;

    std::optional<float> position_y;
    std::optional<float> position_w;
    std::optional<float> point_size;
    std::optional<float> vertex_kill;
  };

  // The lowest edge of the draw's vertices in window coordinates; empty when it cannot be known.
  std::optional<float> EstimateVertexMaxY(const Shader& vertex_shader,
                                          const draw_util::ViewportTransform& transform);
  PositionYExportSink RunVertex(uint32_t index);
  std::optional<float> GetLowerEdge(const PositionYExportSink& vertex,
                                    const draw_util::ViewportTransform& transform) const;
  float GetPointHeight(const PositionYExportSink& vertex) const;

  const RegisterFile& register_file_;
  const memory::Memory& memory_;
  ShaderInterpreter interpreter_;
};

}  // namespace qor::graphics
