/*
 * Computes the guest's vertex index in separate steps that the callers combine according to how
 * the draw is made. A number may first be looked up in the guest's index buffer, which also undoes
 * the byte order, and FinishIndex then applies the base and the range.
 */
#include "qor/graphics/spirv/stages/vertex_index.h"

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/endian_swap.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/shared_memory.h"

namespace qor::graphics::spirv {

Value LoadHostVertexIndex(const Context& ctx) { return AsUint(ctx.vertex.vertex_index.Load()); }

Value CloseLineLoop(const Context& ctx, Value index) {
  // With a closing index of 4, the host indexes 0 to 4 read as 0, 1, 2, 3 and 0.
  return Select(index != LoadSystemConstant(ctx, SystemConstant::kLineLoopClosingIndex), index, 0);
}

Value FetchIndex(Context& ctx, Value is_indexed, Value number) {
  const auto load_entry = [&] {
    const Value is_32bit = HasFlag(ctx, SystemFlags{.vertex_index_load_32bit = 1});
    const Value offset = number << Select(is_32bit, 2u, 1u);
    const Value address = LoadSystemConstant(ctx, SystemConstant::kVertexIndexLoadAddress) + offset;
    const Value word = LoadUint32FromSharedMemory(ctx, address >> 2);
    // Memory is read in whole words, so a 16-bit entry is cut out by bit 1 of its address: entry 3
    // at base 0x1000 lies at 0x1006, the upper half of its word.
    const Value entry = Select(is_32bit, word, ExtractBits(word, (address & 2) << 3, 16));
    return EndianSwap32Uint(entry, LoadSystemConstant(ctx, SystemConstant::kVertexIndexEndian));
  };
  return IfElse(is_indexed, load_entry, number);
}

Value FinishIndex(const Context& ctx, Value index) {
  const Value base = AsUint(LoadSystemConstant(ctx, SystemConstant::kVertexBaseIndex));
  const Value lowest = LoadSystemConstant(ctx, SystemConstant::kVertexIndexMin);
  const Value highest = LoadSystemConstant(ctx, SystemConstant::kVertexIndexMax);
  // Unsigned addition handles a negative base: index 5 with base -2 gives 3. The wrap has to
  // precede the clamp.
  return ToFloat(Clamp((index + base) & xenos::kVertexIndexMask, lowest, highest));
}

Value LoadExpandedVertexIndex(Context& ctx, Value number) {
  return FinishIndex(ctx,
                     FetchIndex(ctx, HasFlag(ctx, SystemFlags{.vertex_index_load = 1}), number));
}

void StoreRegisterComponents(Context& ctx, uint32_t index, std::initializer_list<Term> parts) {
  if (index >= ctx.register_count) return;
  // The parts are joined in order, so a pair and a scalar fill x, y and z, and w keeps its value.
  const Value components = Vector(ctx.builder, parts);
  for (uint32_t i = 0; i < components.width(); ++i) {
    ctx.guest.registers[index][i].Store(components[i]);
  }
}

}  // namespace qor::graphics::spirv
