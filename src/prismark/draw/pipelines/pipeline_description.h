#pragma once

#include "prismark/draw/storage/pipeline_state.h"
#include "prismark/gfx/render_device.h"

namespace prismark {

// Whether every count, format and enumeration is one that this device can take. States made from
// registers are; a stored one must be asked about first.
bool IsUsable(const PipelineState& state, const gfx::RenderDevice& device);

gfx::GraphicsPipelineDesc DescribePipeline(const PipelineState& state);

}  // namespace prismark
