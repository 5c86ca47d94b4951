/*
 * Declares the entry point that translates one parsed texture instruction into SPIR-V.
 */
#pragma once

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

void ProcessTextureFetchInstruction(Context& ctx, const ParsedTextureFetchInstruction& fetch);

}  // namespace qor::graphics::spirv
