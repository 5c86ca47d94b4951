#pragma once

// From the host's vertex number to the index that the guest program receives. All are uints.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Points and rectangles are drawn with four host vertices each.
inline constexpr uint32_t kQuadCornerBits = 2;
inline constexpr uint32_t kQuadCornerMask = (1u << kQuadCornerBits) - 1;
inline constexpr uint32_t kRectangleGuestVertices = 3;

Value LoadHostVertexIndex(const Context& ctx);
// The index that closes a line loop stands for the first one.
Value CloseLineLoop(const Context& ctx, Value index);
// Entry `number` of the guest's index buffer when `is_indexed`, else `number` itself.
Value FetchIndex(Context& ctx, Value is_indexed, Value number);
// Adds the base, wraps, clamps to the draw's range and converts to float.
Value FinishIndex(const Context& ctx, Value index);
// The float index of guest vertex `number` of a draw whose primitives are expanded into quads.
Value LoadExpandedVertexIndex(Context& ctx, Value number);

// Stores scalars and vectors into a register, from x on; nothing when there is no such register.
void StoreRegisterComponents(Context& ctx, uint32_t index, std::initializer_list<Term> parts);

}  // namespace qor::graphics::spirv
