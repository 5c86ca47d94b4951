/*
 * Emits the start of a compute shader that does a vertex shader's work. The invocation's ID
 * becomes a vertex number in the draw, the guest index is fetched for it, and r0 and r1 receive
 * either that index or a patch corner's coordinates and control points. Invocations past the draw
 * or on a reset index still run, but with their memory export restricted.
 */
#include "qor/graphics/spirv/stages/compute.h"

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/vertex_index.h"

namespace qor::graphics::spirv {
namespace {

// The least that Vulkan guarantees for each dimension of a dispatch.
constexpr uint32_t kInvocationsPerRow = 0xFFFF;

// Invocations past the end of the draw work on vertex 0 and export nothing.
Value LoadDrawVertexNumber(Context& ctx) {
  const Value id = ctx.vertex.vertex_index.Load();
  // Flattens the three-dimensional ID, X running fastest: (5, 2, 0) gives 5 + 2 * 65535 = 131075.
  const Value rows = id[1] + id[2] * kInvocationsPerRow;
  const Value number = id[0] + rows * kInvocationsPerRow;
  const Value in_draw =
      number < LoadSystemConstant(ctx, SystemConstant::kComputeMemexportVertexCount);
  RestrictMemoryExport(ctx, in_draw);
  return Select(in_draw, number, 0);
}

Value FetchDrawIndex(Context& ctx, Value number) {
  const Value is_indexed = HasFlag(ctx, SystemFlags{.vertex_index_load = 1});
  return FetchIndex(ctx, is_indexed && !HasFlag(ctx, SystemFlags{.vertex_index_no_load = 1}),
                    number);
}

void SkipExportOfResetIndex(Context& ctx, Value index) {
  const Value is_32bit = HasFlag(ctx, SystemFlags{.vertex_index_load_32bit = 1});
  // The index is compared as it was fetched, before FinishIndex changes it. Of a 32-bit index only
  // the bits in kVertexIndexMask count.
  const Value compared = Select(is_32bit, index & xenos::kVertexIndexMask, index);
  const Value differs = compared != LoadSystemConstant(ctx, SystemConstant::kVertexIndexReset);
  RestrictMemoryExport(ctx, !HasFlag(ctx, SystemFlags{.vertex_index_reset = 1}) || differs);
}

Value OneIf(Value condition) { return Select(condition, 1.0f, 0.0f); }

// The registers of a domain shader that is evaluated at a corner of its patch.
void StorePatchCornerRegisters(Context& ctx, Value number) {
  const Value is_triangle = HasFlag(ctx, SystemFlags{.triangle_patches = 1});
  // Each corner has an invocation of its own. For quads, number 6 is corner 2 of the patch whose
  // control points start at 4; for triangles, number 7 is corner 1 of the patch that starts at 6.
  const Value corner = number % Select(is_triangle, 3u, 4u);
  const Value first = number - corner;
  const auto control_point = [&](uint32_t i) {
    return FinishIndex(ctx, FetchDrawIndex(ctx, first + i));
  };
  // Both kinds of patch use these three, so they are fetched ahead of the branch; only quads fetch
  // a fourth.
  const Value a = control_point(0);
  const Value b = control_point(1);
  const Value c = control_point(2);
  const auto triangle = [&] {
    // Corners 0, 1 and 2 get the barycentric coordinates (0, 0, 1), (0, 1, 0) and (1, 0, 0).
    StoreRegisterComponents(ctx, 0, {OneIf(corner == 2), OneIf(corner == 1), OneIf(corner == 0)});
    StoreRegisterComponents(ctx, 1, {a, b, c});
  };
  const auto quad = [&] {
    // Corners 0 to 3 go around the patch: (0, 0), (1, 0), (1, 1), (0, 1). The first control point
    // follows in the third component, and the others go to r1.
    StoreRegisterComponents(ctx, 0, {OneIf(corner == 1 || corner == 2), OneIf(corner >= 2), a});
    if (ctx.register_count >= 2) StoreRegisterComponents(ctx, 1, {b, c, control_point(3)});
  };
  IfElse(is_triangle, triangle, quad);
}

void StoreVertexRegister(Context& ctx, Value index) {
  const auto store_in_r0 = [&] { StoreRegisterComponents(ctx, 0, {index}); };
  // With a single register there is no r1 to choose, so the flag is not even tested.
  if (ctx.register_count < 2) return store_in_r0();
  const auto store_in_r1 = [&] { StoreRegisterComponents(ctx, 1, {index}); };
  IfElse(HasFlag(ctx, SystemFlags{.vertex_number_in_r1 = 1}), store_in_r1, store_in_r0);
}

}  // namespace

void StartMemoryExportComputeShader(Context& ctx) {
  const Value number = LoadDrawVertexNumber(ctx);
  // Only the vertex path uses this index for its registers; patches start again from the plain
  // number.
  const Value index = FetchDrawIndex(ctx, CloseLineLoop(ctx, number));
  if (ExportsMemory(ctx)) SkipExportOfResetIndex(ctx, index);
  IfElse(
      HasFlag(ctx, SystemFlags{.triangle_patches = 1, .quad_patches = 1}),
      [&] { StorePatchCornerRegisters(ctx, number); },
      [&] { StoreVertexRegister(ctx, FinishIndex(ctx, index)); });
}

}  // namespace qor::graphics::spirv
