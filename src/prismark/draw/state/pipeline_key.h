// The fixed-function state that the guest's registers call for.
#pragma once

#include <optional>

#include "prismark/draw/state/draw_context.h"

namespace prismark {

// Empty for a primitive type that the host does not draw.
std::optional<gfx::Topology> GetTopology(qor::graphics::xenos::PrimitiveType host_type);

// Fills all of the draw's state but its shaders and topology, once its targets are chosen.
void FillPipelineState(DrawContext& draw, const gfx::DeviceFeatures& features);

// The host has one reference and one pair of masks: the back faces' when only those are drawn.
qor::graphics::reg::RB_STENCILREFMASK GetStencilMasks(const DrawContext& draw);

}  // namespace prismark
