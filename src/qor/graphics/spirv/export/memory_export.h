#pragma once

// Shaders write to memory through the export address register eA, which holds a stream constant and
// an element index, and the data registers eM0 to eM4, which hold consecutive elements. Masks of eM
// registers have eMi in bit i. The stream is decoded at run time.

#include <cstdint>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Whether the shader exports and its stage may store. If not, its exports are dropped.
bool ExportsMemory(const Context& ctx);
void DeclareMemoryExportVariables(Context& ctx);

// Limits every later export to the invocations in which `condition` is true.
void RestrictMemoryExport(Context& ctx, Value condition);

// Writes those of the registers that this invocation has filled, and leaves them as they are.
void ExportToMemory(Context& ctx, uint8_t eM_mask);
// Zeroes the registers and marks all as not filled.
void ClearExportData(Context& ctx, uint8_t eM_mask);

}  // namespace qor::graphics::spirv
