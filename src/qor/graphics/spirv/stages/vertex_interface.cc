/*
 * Declares the inputs and outputs of the guest vertex shader's host stage and leaves pointers to
 * them in the context, where the code inside main finds them. The shader's kind decides the
 * inputs, and the modification key decides which interpolators, point outputs and distances there
 * are. What is not declared keeps a pointer that does not exist, which later code tests before it
 * stores.
 */
#include <fmt/format.h>

#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/vertex.h"

namespace qor::graphics::spirv {
namespace {

constexpr spv::StorageClass kInput = spv::StorageClassInput;
constexpr spv::StorageClass kOutput = spv::StorageClassOutput;

void DeclareTessellationInputs(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  DeclareBuiltIn(ctx, kInput, MakeType(builder, Kind::kInt), "gl_PrimitiveID",
                 spv::BuiltInPrimitiveId);
  ctx.vertex.tess_coord = DeclareBuiltIn(ctx, kInput, MakeType(builder, Kind::kFloat, 3),
                                         "gl_TessCoord", spv::BuiltInTessCoord);
  ctx.vertex.patch_control_point_indices = DeclareAtLocation(
      ctx, kInput, MakeType(builder, Kind::kFloat, 4), "yu_in_patch_control_point_indices", 0);
  // Makes this one value for the whole patch; without it, an evaluation shader's input would have
  // to be an array over the control points.
  builder.addDecoration(ctx.vertex.patch_control_point_indices.variable(), spv::DecorationPatch);
}

void DeclareVaryings(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  uint32_t location = 0;
  // A mask of 0b1011 puts interpolators 0, 1 and 3 at locations 0, 1 and 2, which leaves 3 for the
  // point output below.
  for (const uint32_t i : SetBits(uint32_t{ctx.key.vertex.interpolator_mask})) {
    ctx.interpolators[i] =
        DeclareAtLocation(ctx, kOutput, MakeType(builder, Kind::kFloat, 4),
                          fmt::format("yu_out_interpolator_{}", i).c_str(), location++);
  }
  if (!ctx.key.vertex.output_point_parameters) return;
  // An expanded point has its size in the corner positions already, so it passes on coordinates
  // instead of a size.
  if (ctx.expands_points()) {
    ctx.vertex.point_coordinates = DeclareAtLocation(
        ctx, kOutput, MakeType(builder, Kind::kFloat, 2), "yu_out_point_coordinates", location);
  } else {
    ctx.vertex.point_size = DeclareAtLocation(ctx, kOutput, MakeType(builder, Kind::kFloat),
                                              "yu_out_point_size", location);
  }
}

// Builds the built-in output block from the members this shader needs. `members` and `types` grow
// together, because an index into either is also the member's number in the struct.
void DeclarePerVertexBlock(Context& ctx) {
  struct Member {
    Pointer* pointer;
    const char* name;
    spv::BuiltIn built_in;
  };
  SpirvBuilder& builder = ctx.builder;
  std::vector<Member> members{{&ctx.vertex.position, "gl_Position", spv::BuiltInPosition}};
  std::vector<spv::Id> types{MakeType(builder, Kind::kFloat, 4)};
  const auto add_distances = [&](uint32_t count, spv::Capability capability, Member member) {
    // An empty array is not valid in SPIR-V, and leaving out the capability avoids requiring a
    // device feature for nothing.
    if (count == 0) return;
    builder.addCapability(capability);
    members.push_back(member);
    types.push_back(
        builder.makeDistinctArrayType(MakeType(builder, Kind::kFloat), count, sizeof(float)));
  };
  add_distances(ctx.key.vertex.GetClipDistanceCount(), spv::CapabilityClipDistance,
                {&ctx.vertex.clip_distances, "gl_ClipDistance", spv::BuiltInClipDistance});
  // Without clip distances this becomes member 1 rather than 2, which is why the pointers are set
  // from the final list.
  add_distances(ctx.key.vertex.GetCullDistanceCount(), spv::CapabilityCullDistance,
                {&ctx.vertex.cull_distances, "gl_CullDistance", spv::BuiltInCullDistance});

  const spv::Id type = builder.makeStructType(types, "gl_PerVertex");
  builder.addDecoration(type, spv::DecorationBlock);
  const Pointer block = DeclareInterface(ctx, kOutput, type, "");
  // Shaders that compute the position in the same way then get identical results, as passes that
  // compare depth for equality need.
  builder.addDecoration(block.variable(), spv::DecorationInvariant);
  for (uint32_t i = 0; i < members.size(); ++i) {
    builder.addMemberName(type, static_cast<int>(i), members[i].name);
    builder.addMemberDecoration(type, i, spv::DecorationBuiltIn, members[i].built_in);
    *members[i].pointer = block[i];
  }
}

}  // namespace

void StartVertexOrTessEvalShaderBeforeMain(Context& ctx) {
  // A compute shader has no interpolators or position, and its invocation ID takes the place of
  // the vertex index.
  if (ctx.is_compute_shader()) {
    ctx.vertex.vertex_index =
        DeclareBuiltIn(ctx, kInput, MakeType(ctx.builder, Kind::kUint, 3), "gl_GlobalInvocationID",
                       spv::BuiltInGlobalInvocationId);
    return;
  }
  // An evaluation shader has no vertex index; its registers start from the tessellation
  // coordinates and the patch's indices.
  if (ctx.is_domain_shader()) {
    DeclareTessellationInputs(ctx);
  } else {
    ctx.vertex.vertex_index = DeclareBuiltIn(ctx, kInput, MakeType(ctx.builder, Kind::kInt),
                                             "gl_VertexIndex", spv::BuiltInVertexIndex);
  }
  DeclareVaryings(ctx);
  DeclarePerVertexBlock(ctx);
}

}  // namespace qor::graphics::spirv
