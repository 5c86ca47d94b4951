/*
 * Sets up the state in which the guest program starts. Registers and outputs are cleared first,
 * then the first registers receive the vertex index, the tessellation inputs or what the compute
 * variant needs. Ordinary draws get their index from the host, while expanded points and
 * rectangles derive a guest vertex number from the host's and look it up themselves. The clearing
 * is a separate function because a rectangle repeats it before each further guest vertex.
 */
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/endian_swap.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/shared_memory.h"
#include "qor/graphics/spirv/stages/compute.h"
#include "qor/graphics/spirv/stages/vertex.h"
#include "qor/graphics/spirv/stages/vertex_index.h"

namespace qor::graphics::spirv {
namespace {

// A negative size asks for the draw's constant diameter.
Value NoPointSizeOrKill(Context& ctx) { return Vector(ctx.builder, {-1.0f, 0.0f, 0.0f}); }

// Spreads the coordinates and control point indices over r0 and r1 in the layout of each patch
// type. Components that are not stored keep the zeros from the clearing, and r1 is skipped when
// the shader has only one register.
void StoreTessellationRegisters(Context& ctx) {
  const Value coordinates = ctx.vertex.tess_coord.Load();
  const Value indices = ctx.vertex.patch_control_point_indices.Load();
  switch (ctx.key.vertex.host_vertex_shader_type) {
    case HostVertexShaderType::kTriangleDomainCPIndexed:
      // Triangle coordinates go in reverse, so (0.2, 0.3, 0.5) arrives as (0.5, 0.3, 0.2).
      StoreRegisterComponents(ctx, 0, {coordinates.Swizzle({2, 1, 0})});
      StoreRegisterComponents(ctx, 1, {indices.Swizzle({0, 1, 2})});
      break;
    case HostVertexShaderType::kTriangleDomainPatchIndexed:
      StoreRegisterComponents(ctx, 0, {coordinates.Swizzle({2, 1, 0})});
      StoreRegisterComponents(ctx, 1, {indices[0], 0.0f});
      break;
    case HostVertexShaderType::kQuadDomainCPIndexed:
      StoreRegisterComponents(ctx, 0, {coordinates.Swizzle({0, 1}), indices[0]});
      StoreRegisterComponents(ctx, 1, {indices.Swizzle({1, 2, 3})});
      break;
    case HostVertexShaderType::kQuadDomainPatchIndexed:
      StoreRegisterComponents(ctx, 0, {indices[0], coordinates.Swizzle({0, 1})});
      StoreRegisterComponents(ctx, 1, {0.0f});
      break;
    default:
      // The line domain's registers stay zero.
      break;
  }
}

// The host has read the index buffer, in the guest's byte order.
Value LoadPlainVertexIndex(Context& ctx, Value index) {
  if (!ctx.features.full_draw_index_uint32) {
    const auto reload = [&] {
      const Value address = LoadSystemConstant(ctx, SystemConstant::kVertexIndexLoadAddress);
      // The host index counts 32-bit entries here: index 3 with address 0x100 reads word 0x43.
      return LoadUint32FromSharedMemory(ctx, (address >> 2) + index);
    };
    index = IfElse(HasFlag(ctx, SystemFlags{.vertex_index_reload_32bit = 1}), reload, index);
  }
  const Value endian = LoadSystemConstant(ctx, SystemConstant::kVertexIndexEndian);
  // A reloaded word is still in the guest's byte order too, so the swap follows the reload, and
  // the base may only be added to the swapped value.
  return FinishIndex(ctx, EndianSwap32Uint(index, endian));
}

Value LoadGuestVertexIndex(Context& ctx) {
  const Value index = CloseLineLoop(ctx, LoadHostVertexIndex(ctx));
  // Host vertices 4 to 7 are the corners of point 1 and all receive its index.
  if (ctx.expands_points()) return LoadExpandedVertexIndex(ctx, index >> kQuadCornerBits);
  if (ctx.expands_rectangles()) {
    // This is the first of the rectangle's three vertices, so host vertex 6 starts at number 3;
    // the restarts supply the other two.
    return LoadExpandedVertexIndex(ctx, (index >> kQuadCornerBits) * kRectangleGuestVertices);
  }
  return LoadPlainVertexIndex(ctx, index);
}

}  // namespace

void ClearVertexRegistersAndOutputs(Context& ctx) {
  for (uint32_t i = 0; i < ctx.register_count; ++i) ctx.guest.registers[i].Store(0.0f);
  // The guest may leave an interpolator unwritten, and its value would then be undefined.
  for (const Pointer& interpolator : ctx.interpolators) {
    if (interpolator.exists()) interpolator.Store(0.0f);
  }
  if (ctx.vertex.point_size_edge_flag_kill_vertex.exists()) {
    ctx.vertex.point_size_edge_flag_kill_vertex.Store(NoPointSizeOrKill(ctx));
  }
}

void StartVertexOrTessEvalShaderInMain(Context& ctx) {
  if (ctx.shader.writes_point_size_edge_kill() & (kWritesPointSize | kWritesVertexKill)) {
    // Made before the clearing, which stores to it if it exists.
    ctx.vertex.point_size_edge_flag_kill_vertex =
        MakeLocal(NoPointSizeOrKill(ctx), "yu_var_point_size_edge_flag_kill_vertex");
  }
  ClearVertexRegistersAndOutputs(ctx);
  if (ExportsMemory(ctx) && (ctx.expands_points() || ctx.expands_rectangles())) {
    // All four corners run the guest program on the same data, so only corner 0 may export or each
    // write would happen four times. For a rectangle, corner 0 still goes through all three guest
    // vertices.
    RestrictMemoryExport(ctx, (LoadHostVertexIndex(ctx) & kQuadCornerMask) == 0);
  }
  // Without registers there is nowhere to put an index, but the export restriction above is still
  // needed.
  if (ctx.register_count == 0) return;

  if (ctx.is_domain_shader()) {
    StoreTessellationRegisters(ctx);
  } else if (ctx.is_compute_shader()) {
    StartMemoryExportComputeShader(ctx);
  } else {
    StoreRegisterComponents(ctx, 0, {LoadGuestVertexIndex(ctx)});
  }
}

}  // namespace qor::graphics::spirv
