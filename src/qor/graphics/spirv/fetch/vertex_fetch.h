/*
 * Entry point for translating one guest vertex fetch, full or mini, into SPIR-V.
 */
#pragma once

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

void ProcessVertexFetchInstruction(Context& ctx, const ParsedVertexFetchInstruction& fetch);

}  // namespace qor::graphics::spirv
