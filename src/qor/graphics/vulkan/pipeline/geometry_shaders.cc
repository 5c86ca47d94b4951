/*
 * Generates a SPIR-V geometry shader that turns one point, rectangle or quad into a strip of four
 * vertices. The key settles the interface and the steps the module contains, so a C++ `if` or loop
 * shapes the code, while Select and ReturnIf act when the shader runs. Build declares the
 * variables, writes the body, which drops an invisible primitive before expanding it, and adds the
 * entry point last, because that lists the variable ids gathered in interface_. Code that reads
 * clip and cull distances relies on the member order set by MakePerVertexBlock.
 */
#include "qor/graphics/vulkan/pipeline/geometry_shaders.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstddef>

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/float_controls.h"
#include "qor/graphics/spirv/system_constants.h"

namespace qor::graphics::vulkan {
namespace {

using spirv::Kind;
using spirv::Pointer;
using spirv::Term;
using spirv::Value;

constexpr uint32_t kOutputVertexCount = 4;

// From these modes up, a point's planes apply to its corners rather than to its centre.
constexpr uint32_t kPointModeClipCorners = 2;
// At mode 2 culling planes are still judged by the centre, in DropInvisiblePrimitive. From mode 3
// ExpandPoint judges them by the corners.
constexpr uint32_t kPointModeCullCorners = 3;

// The count sizes the input arrays and bounds the loops over vertices, so it has to agree with the
// execution mode. Quads come in as lines with adjacency because that input primitive has four
// vertices.
struct InputPrimitive {
  uint32_t vertex_count;
  spv::ExecutionMode mode;
};

// By PipelineGeometryShader.
constexpr InputPrimitive kInputPrimitives[] = {
    {},
    {1, spv::ExecutionModeInputPoints},
    {3, spv::ExecutionModeTriangles},
    {4, spv::ExecutionModeInputLinesAdjacency},
};

// The members of the system constants that point sprites read.
enum PointConstant : uint32_t {
  // The values index the struct that DeclarePointConstants builds, so both lists must keep the
  // same order.
  kConstantDiameter,
  kDiameterToNdcRadius,
  kNdcScale,
  kNdcOffset,
  kUserClipPlanes,
};

// Handles to values in the generated shader, not numbers known here. Cull distances are left out,
// since the output block has none.
struct Vertex {
  Value position;
  std::vector<Value> interpolators;
  std::vector<Value> clip_distances;
};

// The fourth corner of the parallelogram in which `corner` lies between `a` and `b`.
Vertex MirrorCorner(const Vertex& corner, const Vertex& a, const Vertex& b) {
  // A corner at (0, 0) between (4, 0) and (0, 2) gives (4, 2).
  Vertex result{.position = (a.position - corner.position) + b.position};
  // Interpolators and clip distances are extended by the same sum as the position, so they stay
  // linear across both triangles.
  for (auto list : {&Vertex::interpolators, &Vertex::clip_distances}) {
    for (size_t i = 0; i < (corner.*list).size(); ++i) {
      (result.*list).push_back(((a.*list)[i] - (corner.*list)[i]) + (b.*list)[i]);
    }
  }
  return result;
}

// Good for one Build: the builder, interface_ and the interpolator lists keep what it adds, so a
// second call would declare everything twice.
class GeometryShaderBuilder {
 public:
  // The planes are either all clipped or all culled. Three culled planes with a vertex kill give a
  // clip count of 0, a cull count of 3 and an input cull count of 4, with the kill at index 3.
  // That last count reads cull_count_, so its member must stay declared after it.
  GeometryShaderBuilder(const SpirvFeatures& features, GeometryShaderKey key)
      : features_(features),
        key_(key),
        input_(kInputPrimitives[static_cast<size_t>(key.kind)]),
        clip_count_(key.user_clip_plane_cull ? 0 : key.user_clip_plane_count),
        cull_count_(key.user_clip_plane_cull ? key.user_clip_plane_count : 0),
        input_cull_count_(cull_count_ + key.vertex_kill_and),
        builder_(features.spirv_version) {}

  std::vector<uint32_t> Build();

 private:
  bool is_point() const { return key_.kind == PipelineGeometryShader::kPointList; }
  // Decides where the planes' cull distances are tested. DropInvisiblePrimitive skips them exactly
  // when ExpandPoint takes them over, so both have to ask this.
  bool CullsCorners() const {
    return is_point() && key_.point_clip_plane_mode >= kPointModeCullCorners;
  }
  spv::Id FloatType(uint32_t width = 1) { return MakeType(builder_, Kind::kFloat, width); }

  Pointer Declare(spv::StorageClass storage, spv::Id type, const char* name);
  Pointer DeclareInput(spv::Id vertex_type, const char* name, uint32_t location);
  Pointer DeclareOutput(spv::Id type, const char* name, uint32_t location);
  spv::Id MakePerVertexBlock(uint32_t cull_count);
  void DeclarePointConstants();
  void DeclareInterface();
  void AddEntryPoint(spv::Function* main);

  void ReturnIf(Value condition);
  void DropInvisiblePrimitive();
  Vertex LoadVertex(Term index);
  Value LoadCullDistance(uint32_t vertex, uint32_t index);
  void Emit(const Vertex& vertex, uint32_t point_u = 0, uint32_t point_v = 0);

  Value LoadPointDiameter();
  Value GetCornerDistance(Value centre_distance, Value offset, uint32_t plane);
  void ExpandPoint();
  void ExpandRectangle();
  void ExpandQuad();

  // Held by reference, so the features must outlive the builder.
  const SpirvFeatures& features_;
  const GeometryShaderKey key_;
  const InputPrimitive input_;
  const uint32_t clip_count_;
  const uint32_t cull_count_;
  // The planes, then the vertex kill.
  const uint32_t input_cull_count_;

  SpirvBuilder builder_;
  std::vector<spv::Id> interface_;
  // Declared for points alone. The point size and point coordinates depend on the key too, so code
  // that uses one of these must repeat the condition under which it was declared.
  Pointer constants_;
  Pointer in_vertices_;
  std::vector<Pointer> in_interpolators_;
  Pointer in_point_size_;
  Pointer out_vertex_;
  std::vector<Pointer> out_interpolators_;
  Pointer out_point_coordinates_;
};

Pointer GeometryShaderBuilder::Declare(spv::StorageClass storage, spv::Id type, const char* name) {
  const spv::Id variable = builder_.createVariable(spv::NoPrecision, storage, type, name);
  // Earlier versions allow only inputs and outputs in the list.
  if (storage == spv::StorageClassInput || storage == spv::StorageClassOutput ||
      features_.spirv_version >= kSpirv1_4) {
    interface_.push_back(variable);
  }
  // Invariant asks that the same computation give the same result in different shaders, which
  // matters when geometry is drawn again and its depth is compared for equality.
  if (storage == spv::StorageClassOutput)
    builder_.addDecoration(variable, spv::DecorationInvariant);
  return {builder_, variable};
}

Pointer GeometryShaderBuilder::DeclareInput(spv::Id vertex_type, const char* name,
                                            uint32_t location) {
  // Geometry shader inputs have an outer array over the primitive's vertices, so every load
  // indexes by vertex first.
  const Pointer input =
      Declare(spv::StorageClassInput,
              builder_.makeDistinctArrayType(vertex_type, input_.vertex_count), name);
  builder_.addDecoration(input.variable(), spv::DecorationLocation, static_cast<int>(location));
  return input;
}

Pointer GeometryShaderBuilder::DeclareOutput(spv::Id type, const char* name, uint32_t location) {
  const Pointer output = Declare(spv::StorageClassOutput, type, name);
  builder_.addDecoration(output.variable(), spv::DecorationLocation, static_cast<int>(location));
  return output;
}

// Position is member 0 and clip distances, if there are any, member 1. Cull distances come next,
// at 1 or 2, a rule that LoadCullDistance repeats. An empty list is left out altogether, as SPIR-V
// has no arrays of length zero.
spv::Id GeometryShaderBuilder::MakePerVertexBlock(uint32_t cull_count) {
  std::vector<std::pair<const char*, spv::BuiltIn>> members{{"gl_Position", spv::BuiltInPosition}};
  std::vector<spv::Id> types{FloatType(4)};
  if (clip_count_ != 0) {
    builder_.addCapability(spv::CapabilityClipDistance);
    members.emplace_back("gl_ClipDistance", spv::BuiltInClipDistance);
    types.push_back(builder_.makeDistinctArrayType(FloatType(), clip_count_));
  }
  if (cull_count != 0) {
    builder_.addCapability(spv::CapabilityCullDistance);
    members.emplace_back("gl_CullDistance", spv::BuiltInCullDistance);
    types.push_back(builder_.makeDistinctArrayType(FloatType(), cull_count));
  }
  const spv::Id block = builder_.makeStructType(types, "gl_PerVertex");
  builder_.addDecoration(block, spv::DecorationBlock);
  for (uint32_t i = 0; i < members.size(); ++i) {
    builder_.addMemberName(block, static_cast<int>(i), members[i].first);
    builder_.addMemberDecoration(block, i, spv::DecorationBuiltIn, members[i].second);
  }
  return block;
}

// Describes a sparse view of the system constants: explicit offsets let the block name five
// members and skip the rest. The offsets follow the C++ struct by themselves, but the types here
// must be kept in step with it by hand.
void GeometryShaderBuilder::DeclarePointConstants() {
  struct Member {
    const char* name;
    int offset;
    spv::Id type;
  };
// Expands to two initialisers, the name and the offset, so that they cannot name different fields.
#define QOR_MEMBER(name) #name, offsetof(YuSystemConstants, name)
  // By PointConstant.
  const Member members[] = {
      {QOR_MEMBER(point_constant_diameter), FloatType(2)},
      {QOR_MEMBER(point_screen_diameter_to_ndc_radius), FloatType(2)},
      {QOR_MEMBER(ndc_scale), FloatType(3)},
      {QOR_MEMBER(ndc_offset), FloatType(3)},
      {QOR_MEMBER(user_clip_planes),
       builder_.makeDistinctArrayType(FloatType(4), xenos::kMaxUserClipPlanes, 4 * sizeof(float))},
  };
#undef QOR_MEMBER
  std::vector<spv::Id> types;
  for (const Member& member : members) types.push_back(member.type);
  const spv::Id block = builder_.makeStructType(types, "YuSystemConstants");
  builder_.addDecoration(block, ConstantsBlockDecoration(features_));
  for (uint32_t i = 0; i < types.size(); ++i) {
    builder_.addMemberName(block, static_cast<int>(i), members[i].name);
    builder_.addMemberDecoration(block, i, spv::DecorationOffset, members[i].offset);
    // Vulkan treats a storage buffer in a geometry shader as written unless it is marked so, and
    // that would need the device feature for stores in the vertex stages.
    if (features_.constants_in_storage_buffers) {
      builder_.addMemberDecoration(block, i, spv::DecorationNonWritable);
    }
  }
  constants_ = Declare(ConstantsStorageClass(features_), block, "yu_uniform_system_constants");
  builder_.addDecoration(constants_.variable(), spv::DecorationDescriptorSet, spirv::kSetConstants);
  builder_.addDecoration(constants_.variable(), spv::DecorationBinding,
                         spirv::kBindingSystemConstants);
}

// Interpolators take locations 0 to count - 1 on both sides, and the next one holds the point size
// on input and the point coordinates on output. With 5 interpolators both are at location 5, which
// is no clash because inputs and outputs are numbered apart. The neighbouring stages must use the
// same locations.
void GeometryShaderBuilder::DeclareInterface() {
  if (is_point()) DeclarePointConstants();
  in_vertices_ = Declare(
      spv::StorageClassInput,
      builder_.makeDistinctArrayType(MakePerVertexBlock(input_cull_count_), input_.vertex_count),
      "gl_in");
  const uint32_t count = key_.interpolator_count;
  for (uint32_t i = 0; i < count; ++i) {
    out_interpolators_.push_back(
        DeclareOutput(FloatType(4), fmt::format("yu_out_interpolator_{}", i).c_str(), i));
  }
  if (key_.has_point_coordinates) {
    out_point_coordinates_ = DeclareOutput(FloatType(2), "yu_out_point_coordinates", count);
  }
  for (uint32_t i = 0; i < count; ++i) {
    in_interpolators_.push_back(
        DeclareInput(FloatType(4), fmt::format("yu_in_interpolator_{}", i).c_str(), i));
  }
  if (key_.has_point_size) in_point_size_ = DeclareInput(FloatType(), "yu_in_point_size", count);
  // The shader culls by itself, so it passes no cull distances on.
  out_vertex_ = Declare(spv::StorageClassOutput, MakePerVertexBlock(0), "");
}

void GeometryShaderBuilder::AddEntryPoint(spv::Function* main) {
  builder_.addExecutionMode(main, input_.mode);
  builder_.addExecutionMode(main, spv::ExecutionModeInvocations, 1);
  builder_.addExecutionMode(main, spv::ExecutionModeOutputTriangleStrip);
  // An upper limit, so the paths that return without emitting are still valid.
  builder_.addExecutionMode(main, spv::ExecutionModeOutputVertices, kOutputVertexCount);
  spirv::AddFloatControls(builder_, main, features_);
  spv::Instruction* entry_point = builder_.addEntryPoint(spv::ExecutionModelGeometry, main, "main");
  for (const spv::Id variable : interface_) entry_point->addIdOperand(variable);
}

void GeometryShaderBuilder::ReturnIf(Value condition) {
  SpirvBuilder::IfBuilder selection = BeginIf(condition, spirv::kUnlikely);
  builder_.createNoResultOp(spv::OpReturn);
  // The block already ends in OpReturn, and a branch after it would be a second terminator. Code
  // written afterwards lands in the merge block, reached when the condition is false.
  selection.makeEndIf(/*branch_to_merge=*/false);
}

void GeometryShaderBuilder::DropInvisiblePrimitive() {
  // A vertex that was killed on its own has a position of NaN.
  for (uint32_t vertex = 0; vertex < input_.vertex_count; ++vertex) {
    // One such vertex is enough to drop the whole primitive.
    ReturnIf(Any(IsNan(in_vertices_[vertex][0].Load())));
  }
  // When the corners are to be tested, this starts past the planes and leaves just the kill. With
  // 3 planes and a kill, `i` runs from 3 to 3 instead of from 0 to 3.
  for (uint32_t i = CullsCorners() ? cull_count_ : 0; i < input_cull_count_; ++i) {
    // The vertices must all be outside by the same distance. Values of -1, -2 and 0.5 keep a
    // rectangle, and so do vertices that are outside different planes.
    Value all_outside = spirv::Bool(builder_, true);
    for (uint32_t vertex = 0; vertex < input_.vertex_count; ++vertex) {
      all_outside = all_outside && LoadCullDistance(vertex, i) < 0.0f;
    }
    ReturnIf(all_outside);
  }
}

// The index may be a constant or a value computed in the shader, as ExpandRectangle needs. Member
// 1 holds clip distances just when clip_count_ is not 0, and otherwise the loop that reads it does
// not run.
Vertex GeometryShaderBuilder::LoadVertex(Term index) {
  Vertex vertex{.position = in_vertices_[index][0].Load()};
  for (const Pointer& input : in_interpolators_)
    vertex.interpolators.push_back(input[index].Load());
  for (uint32_t i = 0; i < clip_count_; ++i) {
    vertex.clip_distances.push_back(in_vertices_[index][1][i].Load());
  }
  return vertex;
}

Value GeometryShaderBuilder::LoadCullDistance(uint32_t vertex, uint32_t index) {
  const uint32_t cull_member = clip_count_ != 0 ? 2 : 1;
  return in_vertices_[vertex][cull_member][index].Load();
}

// Output variables are undefined after OpEmitVertex, so everything is stored again for each
// vertex, even values that all four share.
void GeometryShaderBuilder::Emit(const Vertex& vertex, uint32_t point_u, uint32_t point_v) {
  for (size_t i = 0; i < out_interpolators_.size(); ++i) {
    out_interpolators_[i].Store(vertex.interpolators[i]);
  }
  if (key_.has_point_coordinates) {
    out_point_coordinates_.Store(
        spirv::Vector(builder_, {static_cast<float>(point_u), static_cast<float>(point_v)}));
  }
  out_vertex_[0].Store(vertex.position);
  for (uint32_t i = 0; i < clip_count_; ++i) out_vertex_[1][i].Store(vertex.clip_distances[i]);
  builder_.createNoResultOp(spv::OpEmitVertex);
}

// A vertex shader that wrote no size gives a negative one.
Value GeometryShaderBuilder::LoadPointDiameter() {
  const Value constant = constants_[kConstantDiameter].Load();
  if (!key_.has_point_size) return constant;
  const Value size = Splat(in_point_size_[0].Load(), 2);
  // A size of 8 gives 8 by 8, and -1 gives the constant's own width and height. A size of 0 is
  // kept, and ExpandPoint then drops the point.
  return Select(size >= 0.0f, size, constant);
}

// A plane's distance is linear in the position, so a corner's is its centre's, which the vertex
// shader measured in the guest's clip space, plus the plane's slope along the corner's offset
// brought back to that space. Deriving it from the centre also reads every input distance: some
// drivers place the cull distances after only the clip distances that a stage reads, and would
// otherwise take the kill from where the vertex shader wrote a plane.
Value GeometryShaderBuilder::GetCornerDistance(Value centre_distance, Value offset,
                                               uint32_t plane) {
  // Depth and w are the same at every corner, so the plane's other two terms cancel. With a scale
  // of 0.5, an offset of 0.1 along x is 0.2 in guest space. A slope of 3 adds 0.6, and a centre at
  // -0.5 has that corner at 0.1.
  const Value guest_offset = offset / constants_[kNdcScale].Load().Swizzle({0, 1});
  const Value slope = constants_[kUserClipPlanes][plane].Load().Swizzle({0, 1});
  return centre_distance + Dot(guest_offset, slope);
}

void GeometryShaderBuilder::ExpandPoint() {
  const Value diameter = LoadPointDiameter();
  // Negating All, rather than testing for `<= 0`, also drops a diameter that is NaN.
  ReturnIf(!All(diameter > 0.0f));

  Vertex vertex = LoadVertex(0);
  const Value centre = vertex.position.Swizzle({0, 1});
  const Value depth_and_w = vertex.position.Swizzle({2, 3});
  // The position is not yet divided by w, so the radius is multiplied by it to keep its size on
  // screen. A diameter of 8, a factor of 0.01 and a w of 2 give 0.16, which the division turns
  // back into 0.08.
  const Value radius = diameter * constants_[kDiameterToNdcRadius].Load() * vertex.position[3];
  const std::array<Value, 2> signed_radii{-radius, radius};
  std::array<Value, kOutputVertexCount> offsets;
  for (uint32_t k = 0; k < offsets.size(); ++k) {
    // Bit 1 of `k` picks the side in x and bit 0 the side in y: (-,-), (-,+), (+,-), (+,+). That
    // is strip order, and the same bits become the point coordinates in Emit.
    offsets[k] = spirv::Vector({signed_radii[k >> 1][0], signed_radii[k & 1][1]});
  }

  for (uint32_t plane = 0; CullsCorners() && plane < cull_count_; ++plane) {
    const Value centre_distance = LoadCullDistance(0, plane);
    std::array<Value, kOutputVertexCount> distances;
    for (uint32_t k = 0; k < offsets.size(); ++k) {
      distances[k] = GetCornerDistance(centre_distance, offsets[k], plane);
    }
    // The point goes only if a single plane has all four corners outside, so one that straddles
    // the plane is drawn whole.
    ReturnIf(All(spirv::Vector(distances) < 0.0f));
  }

  // Below this mode the corners keep the centre's distances. Being equal, these clip the point
  // entirely or not at all.
  const bool clips_corners = key_.point_clip_plane_mode >= kPointModeClipCorners;
  // A copy, because the loop overwrites the vertex's distances and the next corner must start from
  // the centre again.
  const std::vector<Value> centre_distances = vertex.clip_distances;
  for (uint32_t k = 0; k < offsets.size(); ++k) {
    vertex.position = spirv::Vector({centre + offsets[k], depth_and_w});
    for (uint32_t plane = 0; clips_corners && plane < clip_count_; ++plane) {
      vertex.clip_distances[plane] = GetCornerDistance(centre_distances[plane], offsets[k], plane);
    }
    Emit(vertex, k >> 1, k & 1);
  }
}

// The longest edge is the rectangle's diagonal, and the vertex opposite is mirrored across it.
void GeometryShaderBuilder::ExpandRectangle() {
  const auto squared_length = [this](uint32_t from, uint32_t to) {
    const Value edge =
        in_vertices_[to][0].Load().Swizzle({0, 1}) - in_vertices_[from][0].Load().Swizzle({0, 1});
    return Dot(edge, edge);
  };
  // Entry `i` is the squared length of the edge facing vertex `i`. For (0, 0), (4, 0) and (0, 2)
  // the entries are 20, 4 and 16, so vertex 0 is the right-angled corner.
  const std::array<Value, 3> opposite{squared_length(1, 2), squared_length(2, 0),
                                      squared_length(0, 1)};
  // The comparisons are strict, so a tie goes to the later vertex, and whatever the lengths the
  // index stays within 0 to 2.
  const Value corner = Select(opposite[0] > opposite[1] && opposite[0] > opposite[2], 0u,
                              Select(opposite[1] > opposite[2], 1u, 2u));
  // Stepping round from the corner keeps the winding of the input: corner 2 gives the order 2, 0,
  // 1.
  const std::array<Vertex, 3> vertices{LoadVertex(corner), LoadVertex((corner + 1u) % 3u),
                                       LoadVertex((corner + 2u) % 3u)};
  for (const Vertex& vertex : vertices) Emit(vertex);
  // The strip's second triangle shares the diagonal, vertices 1 and 2, with the first.
  Emit(MirrorCorner(vertices[0], vertices[1], vertices[2]));
}

void GeometryShaderBuilder::ExpandQuad() {
  // A quad's vertices run round its edge while a strip zigzags, so the last two are swapped. In
  // input order the two triangles would overlap and leave a gap.
  for (const uint32_t index : {0, 1, 3, 2}) Emit(LoadVertex(index));
}

std::vector<uint32_t> GeometryShaderBuilder::Build() {
  builder_.addCapability(spv::CapabilityGeometry);
  builder_.setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);
  DeclareInterface();

  spv::Block* entry = nullptr;
  spv::Function* main = builder_.makeFunctionEntry(spv::NoPrecision, builder_.makeVoidType(),
                                                   "main", {}, {}, {}, &entry);
  // Comes before any expansion, so that a dropped primitive has emitted nothing when the shader
  // returns.
  DropInvisiblePrimitive();
  if (is_point()) {
    ExpandPoint();
  } else if (key_.kind == PipelineGeometryShader::kRectangleList) {
    ExpandRectangle();
  } else {
    ExpandQuad();
  }
  builder_.createNoResultOp(spv::OpEndPrimitive);
  builder_.leaveFunction();
  AddEntryPoint(main);

  std::vector<uint32_t> words;
  builder_.dump(words);
  return words;
}

}  // namespace

std::optional<GeometryShaderKey> GetGeometryShaderKey(PipelineGeometryShader kind,
                                                      SpirvModification vertex_modification,
                                                      SpirvModification pixel_modification) {
  const SpirvModification::Vertex vertex = vertex_modification.vertex;
  // These vertex shader types already produce the quads' corners, leaving nothing to expand.
  if (kind == PipelineGeometryShader::kNone ||
      vertex.host_vertex_shader_type == Shader::HostVertexShaderType::kPointListAsQuads ||
      vertex.host_vertex_shader_type == Shader::HostVertexShaderType::kRectangleListAsQuads) {
    return std::nullopt;
  }
  // Interpolators are packed, so the number of mask bits is enough: 0b1011 means locations 0 to 2,
  // and masks with equal counts can share a shader. Without a pixel shader its modification is 0,
  // which leaves out the point coordinates.
  return GeometryShaderKey{.kind = kind,
                           .interpolator_count = static_cast<uint32_t>(
                               std::popcount(uint32_t{vertex.interpolator_mask})),
                           .user_clip_plane_count = vertex.user_clip_plane_count,
                           .user_clip_plane_cull = vertex.user_clip_plane_cull,
                           .vertex_kill_and = vertex.vertex_kill_and,
                           .has_point_size = vertex.output_point_parameters,
                           .has_point_coordinates = pixel_modification.pixel.param_gen_point,
                           .point_clip_plane_mode = vertex.point_clip_plane_mode};
}

std::vector<uint32_t> BuildGeometryShader(const SpirvFeatures& features, GeometryShaderKey key) {
  return GeometryShaderBuilder(features, key).Build();
}

}  // namespace qor::graphics::vulkan
