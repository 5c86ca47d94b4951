/*
 * Bounds the rows of a surface that the current draw can touch. With clipping on and a vertical
 * viewport scale, the viewport's lower edge decides; otherwise the vertices of small draws run one
 * by one through the shader interpreter, into a sink that keeps only what the vertical position
 * needs. Each vertex becomes a lower edge in window coordinates, and the largest edge becomes a
 * row count. Where a step cannot give an answer, an empty optional travels up and the scissor's
 * bottom is used instead.
 */
#include "qor/graphics/target/draw_extent_estimator.h"

#include <algorithm>
#include <cmath>

#include "qor/graphics/draw/guest_indexes.h"

namespace qor::graphics {
namespace {

using xenos::PrimitiveType;

constexpr size_t kY = 1;

// Claiming too much only costs transfers, which are cheaper than interpreting a large draw.
constexpr uint32_t kMaxInterpretedVertices = 256;

constexpr float kPointSizeUnit = 1.0f / 8.0f;
constexpr float kLineRadius = 0.5f;

// The rows that have a sample above an edge; with several samples, not only those at the centres.
uint32_t RowsAbove(float edge, xenos::MsaaSamples samples, uint32_t limit) {
  // With one sample a row counts only if its centre lies above the edge: 10.5 gives 10 rows, 10.6
  // gives 11. With several, 10.2 already gives 11.
  const float rows = std::ceil(samples == xenos::MsaaSamples::k1X ? edge - 0.5f : edge);
  // Converting NaN, a negative or an oversized float to an integer is undefined, so NaN takes the
  // limit here and the clamp below handles the rest.
  if (std::isnan(rows)) return limit;
  return static_cast<uint32_t>(std::clamp(rows, 0.0f, static_cast<float>(limit)));
}

}  // namespace

void DrawExtentEstimator::PositionYExportSink::Export(ucode::ExportRegister export_register,
                                                      const float* values, uint32_t write_mask) {
  // A component left out of the mask keeps its earlier value, so a position exported in pieces
  // still adds up.
  const auto keep = [&](uint32_t component, std::optional<float>& value) {
    if ((write_mask >> component) & 1) value = values[component];
  };
  if (export_register == ucode::ExportRegister::kVSPosition) {
    keep(1, position_y);
    keep(3, position_w);
  } else if (export_register == ucode::ExportRegister::kVSPointSizeEdgeKill) {
    keep(0, point_size);
    keep(2, vertex_kill);
  }
}

DrawExtentEstimator::DrawExtentEstimator(const RegisterFile& register_file,
                                         const memory::Memory& memory)
    : register_file_(register_file),
      memory_(memory),
      interpreter_(register_file, {memory.physical_membase(), xenos::kPhysicalMemorySize}) {}

uint32_t DrawExtentEstimator::EstimateMaxY(const Shader& vertex_shader) {
  draw_util::Scissor scissor;
  draw_util::GetScissor(register_file_, scissor);
  const draw_util::ViewportTransform transform = draw_util::GetViewportTransform(register_file_);
  const bool is_clipped = !register_file_.Get<reg::PA_CL_CLIP_CNTL>().clip_disable &&
                          register_file_.Get<reg::PA_CL_VTE_CNTL>().vport_y_scale_ena;
  // The scale can be negative, hence the absolute value: an offset of 360 and a scale of -360
  // reach down to 720.
  if (is_clipped) {
    // The host's viewport is whole pixels, whatever the samples.
    return RowsAbove(transform.offset[kY] + std::abs(transform.scale[kY]), xenos::MsaaSamples::k1X,
                     scissor.bottom());
  }
  const std::optional<float> edge = EstimateVertexMaxY(vertex_shader, transform);
  if (!edge) return scissor.bottom();
  return RowsAbove(*edge, register_file_.Get<reg::RB_SURFACE_INFO>().msaa_samples,
                   scissor.bottom());
}

std::optional<float> DrawExtentEstimator::EstimateVertexMaxY(
    const Shader& vertex_shader, const draw_util::ViewportTransform& transform) {
  const auto initiator = register_file_.Get<reg::VGT_DRAW_INITIATOR>();
  const bool indexed = initiator.source_select == xenos::SourceSelect::kDMA;
  if ((!indexed && initiator.source_select != xenos::SourceSelect::kAutoIndex) ||
      initiator.num_indices > kMaxInterpretedVertices ||
      vertex_shader.uses_texture_fetch_results() ||
      draw_util::IsTessellationEnabled(register_file_)) {
    return std::nullopt;
  }
  const GuestIndexes indexes = GetGuestIndexes(register_file_);
  // Otherwise a primitive is dropped only when all its vertices are killed, so a killed vertex can
  // still belong to a visible primitive and must count.
  const bool one_kill_suffices = initiator.prim_type == PrimitiveType::kPointList ||
                                 register_file_.Get<reg::PA_CL_CLIP_CNTL>().vtx_kill_or;

  interpreter_.SetShader(vertex_shader);
  // Starting at 0 means that a draw whose vertices are all skipped claims no rows.
  float max_y = 0.0f;
  for (uint32_t i = 0; i < (indexed ? indexes.count : initiator.num_indices); ++i) {
    const uint32_t index = indexed ? indexes.Read(memory_, i) : i;
    // The reset index is compared as read, before RunVertex adds the offset.
    if (indexed && index == indexes.reset_index) continue;
    const PositionYExportSink vertex = RunVertex(index);
    if (one_kill_suffices && vertex.vertex_kill.value_or(0.0f) != 0.0f) continue;
    const std::optional<float> edge = GetLowerEdge(vertex, transform);
    if (!edge) return std::nullopt;
    max_y = std::max(max_y, *edge);
  }
  return max_y;
}

DrawExtentEstimator::PositionYExportSink DrawExtentEstimator::RunVertex(uint32_t index) {
  index = (index + register_file_[regno::VGT_INDX_OFFSET]) & xenos::kVertexIndexMask;
  index = std::min(std::max(index, register_file_[regno::VGT_MIN_VTX_INDX]),
                   register_file_[regno::VGT_MAX_VTX_INDX]);
  // Registers left by the previous vertex would otherwise leak into this one. The shader finds its
  // vertex index in the first component of register 0.
  std::ranges::fill(interpreter_.temporaries(), ShaderInterpreter::Float4{});
  interpreter_.temporaries()[0][0] = static_cast<float>(index);
  PositionYExportSink sink;
  interpreter_.SetExportSink(&sink);
  interpreter_.Execute();
  // The sink lives in this stack frame, so the interpreter must not keep its address.
  interpreter_.SetExportSink(nullptr);
  return sink;
}

std::optional<float> DrawExtentEstimator::GetLowerEdge(
    const PositionYExportSink& vertex, const draw_util::ViewportTransform& transform) const {
  // A primitive that passes behind the eye can cover anything.
  if (!vertex.position_y || !(vertex.position_w.value_or(0.0f) > 0.0f)) return std::nullopt;
  const auto format = register_file_.Get<reg::PA_CL_VTE_CNTL>();
  float y = *vertex.position_y;
  // W may arrive as itself or as its reciprocal: y = 2 and w = 4 give 0.5 in the first case and 8
  // in the second.
  if (!format.vtx_xy_fmt) y = format.vtx_w0_fmt ? y / *vertex.position_w : y * *vertex.position_w;
  y = y * transform.scale[kY] + transform.offset[kY];

  if (register_file_.Get<reg::VGT_DRAW_INITIATOR>().prim_type == PrimitiveType::kPointList) {
    y += 0.5f * GetPointHeight(vertex);
  } else if (draw_util::IsPrimitiveLine(register_file_)) {
    y += kLineRadius;
  }
  return std::isnan(y) ? std::nullopt : std::optional(y);
}

float DrawExtentEstimator::GetPointHeight(const PositionYExportSink& vertex) const {
  // The negated test sends a missing, negative or NaN size to the register's fixed height.
  if (!(vertex.point_size.value_or(-1.0f) >= 0.0f)) {
    return register_file_.Get<reg::PA_SU_POINT_SIZE>().height * kPointSizeUnit;
  }
  const auto limits = register_file_.Get<reg::PA_SU_POINT_MINMAX>();
  return std::min(std::max(*vertex.point_size, limits.min_size * kPointSizeUnit),
                  limits.max_size * kPointSizeUnit);
}

}  // namespace qor::graphics
