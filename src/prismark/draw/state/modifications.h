// The variants of its shaders that a draw calls for. Its primitives have been processed.
#pragma once

#include "prismark/draw/state/draw_context.h"
#include "qor/graphics/shader/translator.h"

namespace prismark {

uint64_t GetVertexModification(const qor::graphics::ShaderTranslator& translator,
                               const DrawContext& draw);
// `texel_centre`: a generated position follows the host pixel's centre.
uint64_t GetPixelModification(const qor::graphics::ShaderTranslator& translator,
                              const DrawContext& draw, bool texel_centre);

}  // namespace prismark
