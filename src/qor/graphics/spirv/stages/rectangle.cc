/*
 * Lets one host vertex build its corner of a rectangle by running the guest program three times in
 * a loop. The variables can only be declared once the stage's outputs exist, since a local array
 * of three elements is made for each saved output from its type. A finished run copies the outputs
 * into its own slot and restarts the program; the third run compares the saved positions and
 * overwrites the outputs with the values of the host corner.
 */
#include "qor/graphics/spirv/stages/rectangle.h"

#include <fmt/format.h>

#include <string>

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/guest_state.h"
#include "qor/graphics/spirv/stages/vertex.h"
#include "qor/graphics/spirv/stages/vertex_index.h"

namespace qor::graphics::spirv {
namespace {

void AddSavedOutput(Context& ctx, const Pointer& output, const std::string& name) {
  const spv::Id type =
      ctx.builder.makeDistinctArrayType(output.pointee_type(), kRectangleGuestVertices);
  ctx.rectangle.saved_outputs.push_back({output, MakeLocal(ctx.builder, type, name.c_str())});
}

void RestartForGuestVertex(Context& ctx, Value guest_vertex) {
  // The next completion reads this back to choose the slot to save into and to decide whether to
  // go on.
  ctx.rectangle.guest_vertex_index.Store(guest_vertex);
  ResetGuestState(ctx);
  ClearVertexRegistersAndOutputs(ctx);
  if (ExportsMemory(ctx)) {
    // What the finished run has left to export must go out before its address and data are cleared
    // below.
    ExportToMemory(ctx, ctx.shader.memexport_data_written_before_end());
    ctx.memexport.address.Store(0.0f);
    ClearExportData(ctx, ctx.shader.memexport_data_written());
  }
  if (ctx.register_count != 0) {
    // Host vertex 6 is corner 2 of rectangle 1, so its runs take the guest vertices 3, 4 and 5.
    const Value first = (LoadHostVertexIndex(ctx) >> kQuadCornerBits) * kRectangleGuestVertices;
    StoreRegisterComponents(ctx, 0, {LoadExpandedVertexIndex(ctx, first + guest_vertex)});
  }
  ContinueAt(ctx, 0);
}

// The guest vertex opposite the longest edge; ties go to the later one.
Value FindRightAngle(const Context& ctx) {
  const Pointer& positions = ctx.rectangle.saved_outputs.front().per_guest_vertex;
  std::array<Value, kRectangleGuestVertices> corners;
  for (uint32_t i = 0; i < corners.size(); ++i) corners[i] = positions[i].Load().Swizzle({0, 1});
  const auto squared_length = [&](uint32_t from, uint32_t to) {
    const Value edge = corners[to] - corners[from];
    const Value squares = edge * edge;
    return squares[0] + squares[1];
  };
  // For corners (0, 0), (4, 0) and (0, 3) the squares are 25, 9 and 16, so vertex 0 has the right
  // angle.
  const Value opposite_0 = squared_length(1, 2);
  const Value opposite_1 = squared_length(2, 0);
  const Value opposite_2 = squared_length(0, 1);
  const Value second_or_third = Select(opposite_1 > opposite_2, 1u, 2u);
  return Select(opposite_0 > opposite_1 && opposite_0 > opposite_2, 0u, second_or_third);
}

// Host corners 0, 1 and 2 take the guest vertices in turn, starting from the right angle; with the
// right angle at 1 they take 1, 2 and 0, and corner 3 gets v2 - v1 + v0. The same choice applies
// to all saved outputs, so interpolators and distances stay matched to the position.
void WriteHostVertex(const Context& ctx) {
  const Value right_angle = FindRightAngle(ctx);
  const auto after_right_angle = [&](Term steps) {
    return (right_angle + steps) % kRectangleGuestVertices;
  };
  const Value host_corner = LoadHostVertexIndex(ctx) & kQuadCornerMask;
  const Value is_derived = host_corner == kRectangleGuestVertices;
  const Value own = after_right_angle(host_corner);
  const Value next = after_right_angle(1);
  const Value last = after_right_angle(2);
  for (const auto& [output, saved] : ctx.rectangle.saved_outputs) {
    // For the derived corner, `own` has come round to the right angle.
    const Value given = saved[own].Load();
    const Value edge = saved[next].Load() - given;
    output.Store(Select(is_derived, edge + saved[last].Load(), given));
  }
}

}  // namespace

void DeclareRectangleVariables(Context& ctx) {
  ctx.rectangle.guest_vertex_index =
      MakeLocal(Uint(ctx.builder, 0), "yu_var_rectangle_guest_vertex_index");
  // FindRightAngle takes the front entry for the position, so this must be the first one added.
  AddSavedOutput(ctx, ctx.vertex.position, "yu_var_rectangle_per_vertex");
  for (uint32_t i = 0; i < ctx.key.vertex.GetClipDistanceCount(); ++i) {
    AddSavedOutput(ctx, ctx.vertex.clip_distances[i],
                   fmt::format("yu_var_rectangle_clip_distance_{}", i));
  }
  for (uint32_t i = 0; i < ctx.key.vertex.GetCullDistanceCount(); ++i) {
    AddSavedOutput(ctx, ctx.vertex.cull_distances[i],
                   fmt::format("yu_var_rectangle_cull_distance_{}", i));
  }
  for (uint32_t i = 0; i < ctx.interpolators.size(); ++i) {
    if (!ctx.interpolators[i].exists()) continue;
    AddSavedOutput(ctx, ctx.interpolators[i], fmt::format("yu_var_rectangle_interpolator_{}", i));
  }
}

void CompleteRectangleVertex(Context& ctx) {
  // This rewrites the position in place, so it runs once after each guest run and before the
  // outputs are saved.
  CompleteVertexOrTessEvalShaderInMain(ctx);
  const Value guest_vertex = ctx.rectangle.guest_vertex_index.Load();
  for (const auto& [output, saved] : ctx.rectangle.saved_outputs) {
    saved[guest_vertex].Store(output.Load());
  }
  If(guest_vertex != kRectangleGuestVertices - 1,
     [&] { RestartForGuestVertex(ctx, guest_vertex + 1); });
  WriteHostVertex(ctx);
}

}  // namespace qor::graphics::spirv
