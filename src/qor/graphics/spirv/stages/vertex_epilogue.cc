/*
 * Turns the position that the guest program left in the output variable into the host's clip
 * space, and derives plane distances, vertex kill and point data from it. The plane distances are
 * taken from the guest position, before the viewport scale and offset. The kill then acts on the
 * host position, and expansion moves that position from the point's centre to a corner. The result
 * replaces the guest's export in the same variable, so a second call without a new guest run would
 * transform it twice.
 */
#include <limits>

#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/vertex.h"
#include "qor/graphics/spirv/stages/vertex_index.h"

namespace qor::graphics::spirv {
namespace {

// From these values of `point_clip_plane_mode` on, a point's corners are tested instead of its
// centre.
constexpr uint32_t kPointModeClipsCorners = 2;
// With plane culling, mode 2 still tests the centre, while with clipping it already tests the
// corners.
constexpr uint32_t kPointModeCullsCorners = 3;

// A clip space position, of the guest or the host, whose `w` is W itself and whose `xyz` is not
// divided by it.
struct Position {
  Value xyz;
  Value w;
};

// The guest may export 1/W, and coordinates that are already divided by W.
Position LoadGuestClipPosition(const Context& ctx) {
  const Value exported = ctx.vertex.position.Load();
  const Value exported_w = exported[3];
  // An exported 0.5 without the flag means a W of 2; an x of 0.25 that is marked as divided then
  // becomes 0.5.
  const Value w = Select(HasFlag(ctx, SystemFlags{.vtx_w0_fmt = 1}), exported_w, 1.0f / exported_w);
  const auto undivide = [&](SystemFlags is_divided, Value coordinates) {
    return Select(HasFlag(ctx, is_divided), coordinates * w, coordinates);
  };
  return {Vector({undivide(SystemFlags{.vtx_xy_fmt = 1}, exported.Swizzle({0, 1})),
                  undivide(SystemFlags{.vtx_z_fmt = 1}, exported[2])}),
          w};
}

void StorePlaneDistances(const Context& ctx, const Position& guest) {
  const SpirvModification::Vertex key = ctx.key.vertex;
  // Without planes the distance array may not have been declared, so it must not be indexed.
  if (key.GetPlaneCount() == 0) return;
  const Pointer& distances =
      key.user_clip_plane_cull ? ctx.vertex.cull_distances : ctx.vertex.clip_distances;
  const Pointer planes = SystemConstantPointer(ctx, SystemConstant::kUserClipPlanes);
  const Value position = Vector({guest.xyz, guest.w});
  for (uint32_t i = 0; i < key.GetPlaneCount(); ++i) {
    distances[i].Store(Dot(position, planes[i].Load()));
  }
}

Position ToHostClipSpace(const Context& ctx, const Position& guest) {
  const Value scaled = guest.xyz * LoadSystemConstant(ctx, SystemConstant::kNdcScale);
  // The offset is multiplied by W so that it survives the division: x 2, W 2, scale 0.5 and offset
  // 0.25 give 1.5, which divides to 0.75, the same as 1 * 0.5 + 0.25.
  return {scaled + LoadSystemConstant(ctx, SystemConstant::kNdcOffset) * guest.w, guest.w};
}

Position ToGuestClipSpace(const Context& ctx, const Position& host) {
  const Value scaled = host.xyz - LoadSystemConstant(ctx, SystemConstant::kNdcOffset) * host.w;
  return {scaled / LoadSystemConstant(ctx, SystemConstant::kNdcScale), host.w};
}

// A negative cull distance drops a primitive when all its vertices have one, a NaN W when any has.
void ApplyVertexKill(const Context& ctx, Position& position) {
  const SpirvModification::Vertex key = ctx.key.vertex;
  // The kill distance is the last cull distance; plane distances fill the array from element 0.
  const Pointer kill_distance =
      key.vertex_kill_and ? ctx.vertex.cull_distances[key.GetCullDistanceCount() - 1] : Pointer();
  if (!(ctx.shader.writes_point_size_edge_kill() & kWritesVertexKill)) {
    // The output is declared whatever the shader writes, so it needs a value that does not cull.
    if (kill_distance.exists()) kill_distance.Store(0.0f);
    return;
  }
  const Value exported = ctx.vertex.point_size_edge_flag_kill_vertex[2].Load();
  // Any bit below the sign kills, so neither 0.0 nor -0.0 does.
  const Value killed = HasBits(AsUint(exported), 0x7FFFFFFFu);
  if (kill_distance.exists()) {
    kill_distance.Store(Select(killed, -1.0f, 0.0f));
  } else {
    position.w = Select(killed, std::numeric_limits<float>::quiet_NaN(), position.w);
  }
}

bool WritesPointSize(const Context& ctx) {
  return ctx.shader.writes_point_size_edge_kill() & kWritesPointSize;
}

Value LoadPointSize(Context& ctx) {
  return WritesPointSize(ctx) ? ctx.vertex.point_size_edge_flag_kill_vertex[0].Load()
                              : Float(ctx.builder, -1.0f);
}

Value LoadPointDiameter(Context& ctx) {
  const Value constant = LoadSystemConstant(ctx, SystemConstant::kPointConstantDiameter);
  if (!WritesPointSize(ctx)) return constant;
  const Value size = LoadPointSize(ctx);
  // A written size of 0 is kept; only a negative one falls back to the constant, which has
  // separate x and y diameters.
  return Select(size >= 0.0f, size, constant);
}

void MoveToPointCorner(Context& ctx, Position& position) {
  // Bit 1 of the host index picks the side in x and bit 0 the side in y, so corners 0 to 3 are (-,
  // -), (-, +), (+, -) and (+, +).
  const Value is_positive_side = HasBits(LoadHostVertexIndex(ctx), Vector(ctx.builder, {2u, 1u}));
  const Value diameter = LoadPointDiameter(ctx);
  // Multiplying by W cancels the later division, which keeps the point's size on screen
  // independent of its depth.
  const Value radius = diameter *
                       LoadSystemConstant(ctx, SystemConstant::kPointScreenDiameterToNdcRadius) *
                       position.w;
  const Value offset = Select(is_positive_side, radius, -radius);
  position.xyz = Vector({position.xyz.Swizzle({0, 1}) + offset, position.xyz[2]});

  if (ctx.vertex.point_coordinates.exists()) {
    ctx.vertex.point_coordinates.Store(Select(is_positive_side, 1.0f, 0.0f));
  }
  const SpirvModification::Vertex key = ctx.key.vertex;
  const uint32_t first_corner_mode =
      key.user_clip_plane_cull ? kPointModeCullsCorners : kPointModeClipsCorners;
  if (key.GetPlaneCount() != 0 && key.point_clip_plane_mode >= first_corner_mode) {
    // Replaces the centre's distances stored earlier. The corner was found in host space, so it
    // goes back to the space of the planes.
    StorePlaneDistances(ctx, ToGuestClipSpace(ctx, position));
  }
}

}  // namespace

void CompleteVertexOrTessEvalShaderInMain(Context& ctx) {
  const Position guest = LoadGuestClipPosition(ctx);
  StorePlaneDistances(ctx, guest);
  Position host = ToHostClipSpace(ctx, guest);
  ApplyVertexKill(ctx, host);
  if (ctx.vertex.point_size.exists()) ctx.vertex.point_size.Store(LoadPointSize(ctx));
  if (ctx.expands_points()) MoveToPointCorner(ctx, host);
  ctx.vertex.position.Store(Vector({host.xyz, host.w}));
}

}  // namespace qor::graphics::spirv
