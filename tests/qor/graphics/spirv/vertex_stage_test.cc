/*
 * Runs translated vertex shaders on a device and compares the positions, interpolators and
 * distances they produce with values worked out by hand. A test fills the runner's system
 * constants, float constants and guest memory, then captures vertices for a list of host indices.
 * That state stays in place between captures, so later steps of a test build on earlier ones.
 * Domain shaders are observed through a geometry shader that writes to the EDRAM buffer, and the
 * compute form through its memory exports.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/qor/graphics/spirv/export_stream.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics {
namespace {

using test::CapturedVertex;
using test::Float4;
using testing::ElementsAre;
using xenos::Endian;
using Key = SpirvModification::Vertex;
using Type = Shader::HostVertexShaderType;

// The first word of the second of four memory bindings.
constexpr uint32_t kBoundary = 1u << 25;

// Exports constant `index` as the position, and constant `index` + 16 as everything else.
constexpr std::string_view kTableShader = R"(
    maxas r1._, r0.xx
    mov oPos, c[0+a0];  mov o2, c[16+a0];  mov oPts.xz, c[16+a0])";

// GoogleTest builds a new fixture for each test, so constants, flags and configuration changes do
// not reach the next test, though they do carry over between captures within one.
class SpirvVertexStage : public testing::Test {
 protected:
  // Translates with the runner's configuration as it is at the time of the call, so a feature has
  // to be changed before capturing. The result has one vertex per host index, in the same order.
  std::vector<CapturedVertex> Capture(std::string_view text, Key key,
                                      std::vector<uint32_t> host_indices) {
    return runner_.CaptureVertices(test::TranslateVertexShader(runner_.config, text, key),
                                   host_indices);
  }

  // The shader copies r0 to o0, and r0.x holds the guest vertex index as a float. This shows the
  // index after all loading, swapping, offsetting and clamping.
  std::vector<float> GuestIndices(Type type, std::vector<uint32_t> host_indices) {
    std::vector<float> indices;
    for (const CapturedVertex& vertex :
         Capture("mov o0, r0", Key{.interpolator_mask = 1, .host_vertex_shader_type = type},
                 host_indices)) {
      indices.push_back(vertex.interpolators[0][0]);
    }
    return indices;
  }

  // Puts an index buffer across the boundary.
  void SetIndexWords(std::array<uint32_t, 4> words) {
    // Two words lie before the boundary and two after it, so reading indexes 0 to 3 has to change
    // bindings midway. The constant takes a byte address, here 0x7FFFFF8, while memory is indexed
    // in words.
    std::ranges::copy(words, &runner_.memory()[kBoundary - 2]);
    system_.vertex_index_load_address = (kBoundary - 2) * sizeof(uint32_t);
  }

  test::ShaderRunner runner_;
  // This and the next reference bind to members of runner_, which must therefore be declared
  // before them.
  YuSystemConstants& system_ = runner_.system;
  test::ShaderRunner::FloatConstants& constants_ = runner_.vertex_constants;
};

TEST_F(SpirvVertexStage, IndexesAreSwappedOffsetWrappedAndClamped) {
  system_.vertex_index_endian = Endian::kSwapBytesIn16;
  system_.line_loop_closing_index = 0x0900;
  system_.vertex_base_index = -2;
  system_.vertex_index_min = 1;
  system_.vertex_index_max = 0xFFFFFE;
  // 0x0700 swaps to 7 and becomes 5 after the base of -2. 0x0200 gives 0 and is raised to the
  // minimum 1. 0x0100 gives -1, wraps in 24 bits to 0xFFFFFF and is lowered to the maximum. 0x0900
  // matches the closing index before swapping, so it counts as index 0 and ends like -2, wrapped
  // and clamped; as a plain index it would give 7.
  EXPECT_THAT(GuestIndices(Type::kVertex, {0x0700, 0x0200, 0x0100, 0x0900, 0x0201}),
              ElementsAre(5, 1, 0xFFFFFE, 0xFFFFFE, 0x100));

  // Without full 32-bit indexes the host index only says where the real one lies.
  runner_.config.features.full_draw_index_uint32 = false;
  system_.flags.vertex_index_reload_32bit = 1;
  system_.vertex_index_endian = Endian::kSwapBytesIn32;
  SetIndexWords({0x05000000, 0x020100FF, 0x09000000, 0});
  // The second word swaps to 0xFF000102, of which 24 bits remain: 0x102 - 2 = 0x100. The third
  // lies past the boundary and gives 9 - 2 = 7, as the whole 32-bit word no longer equals the
  // closing index.
  EXPECT_THAT(GuestIndices(Type::kVertex, {0, 1, 2}), ElementsAre(3, 0x100, 7));
}

TEST_F(SpirvVertexStage, ExpandedPrimitivesReadTheIndexBufferThemselves) {
  system_.vertex_index_endian = Endian::kSwapBytesIn16;
  // Each point takes four host vertices, so 1027 belongs to point 256. It is not swapped to 1,
  // because the byte order applies only to indexes read from memory.
  EXPECT_THAT(GuestIndices(Type::kPointListAsQuads, {3, 4, 1027}), ElementsAre(0, 1, 256));

  system_.flags.vertex_index_load = 1;
  SetIndexWords({0x0B000A00, 0x0D000C00, 0x0F000E00, 0x00070003});
  // 16-bit indexes come low half first, so the words hold 10 to 15 after swapping. Host vertex 18
  // is point 4, whose index is the first one past the boundary.
  EXPECT_THAT(GuestIndices(Type::kPointListAsQuads, {0, 7, 13, 18}), ElementsAre(10, 11, 13, 14));
  // Coincident corners put the right angle at the last guest vertex.
  const auto rectangle =
      Capture("mov o0, r0; mov oPos, c0",
              Key{.interpolator_mask = 1, .host_vertex_shader_type = Type::kRectangleListAsQuads},
              {4, 5, 6});
  // Host vertices 4 to 6 belong to rectangle 1, with guest indexes 13, 14 and 15. Corner 0 is the
  // one at the right angle, 15, and the others follow in cyclic order.
  EXPECT_EQ(rectangle[0].interpolators[0][0], 15);
  EXPECT_EQ(rectangle[1].interpolators[0][0], 13);
  EXPECT_EQ(rectangle[2].interpolators[0][0], 14);

  system_.flags.vertex_index_load_32bit = 1;
  system_.vertex_index_endian = Endian::kSwapHalvesIn32;
  // Host vertex 12 is point 3, and swapping the halves of 0x00070003 gives 0x00030007.
  EXPECT_THAT(GuestIndices(Type::kPointListAsQuads, {12}), ElementsAre(0x030007));
}

// The offset is multiplied by w, since the host divides by it later. With no flags w is taken as a
// reciprocal, 1/4, so x is 1 * 2 + 0.25 * 0.25 = 2.0625. With vtx_w0_fmt w stays 4 and x is 2 +
// 0.25 * 4 = 3. The xy and z flags first multiply those components by w, as in 1 * 4 * 2 + 1 = 9.
TEST_F(SpirvVertexStage, PositionFormatsBecomeHostClipSpace) {
  constants_[0] = {1, 2, 3, 4};
  system_.ndc_scale = {2, -1, 0.5f};
  system_.ndc_offset = {0.25f, 0, 1};
  const std::pair<SystemFlags, Float4> cases[] = {
      {SystemFlags{}, {2.0625f, -2, 1.75f, 0.25f}},
      {SystemFlags{.vtx_w0_fmt = 1}, {3, -2, 5.5f, 4}},
      {SystemFlags{.vtx_xy_fmt = 1, .vtx_w0_fmt = 1}, {9, -8, 5.5f, 4}},
      {SystemFlags{.vtx_z_fmt = 1}, {2.0625f, -2, 0.625f, 0.25f}}};
  for (const auto& [flags, position] : cases) {
    system_.flags = flags;
    EXPECT_EQ(Capture("mov oPos, c0", {}, {0})[0].position, position);
  }
}

TEST_F(SpirvVertexStage, PlanesKillAndPointSize) {
  constants_[0] = constants_[1] = constants_[2] = {1, 2, 3, 4};
  // The shader exports x as the point size and z as the kill flag. Vertex 0 has a negative zero,
  // which must not kill, and vertex 1 has 0.5, which must. The sizes 64 and -2 lie outside the
  // limits of 1 to 32 on either side.
  constants_[16] = {64, 0, -0.0f, 0};
  constants_[17] = {-2, 0, 0.5f, 0};
  constants_[18] = {8, 0, 0, 0};
  system_.ndc_scale = {9, 9, 9};
  system_.user_clip_planes = {{{1, 0, 0, -1}, {0, 2, 1, 0}}};
  system_.point_vertex_diameter_min = 1;
  system_.point_vertex_diameter_max = 32;

  Key key{.output_point_parameters = 1, .user_clip_plane_count = 2};
  const auto clipped = Capture(kTableShader, key, {0, 1, 2});
  // Planes are applied to the guest position: 1 - 4 = -3 and 2 * 2 + 3 = 7. Had ndc_scale been
  // applied first, x would be 9 and the first distance 5.
  EXPECT_EQ(clipped[0].clip_distances, (std::array<float, 8>{-3, 7}));
  EXPECT_EQ(clipped[0].position[3], 4);
  EXPECT_TRUE(std::isnan(clipped[1].position[3]));
  EXPECT_EQ(clipped[0].point_parameters[0], 32);
  EXPECT_EQ(clipped[1].point_parameters[0], 1);
  EXPECT_EQ(clipped[2].point_parameters[0], 8);

  // A primitive is culled only if a cull distance is negative at all of its vertices. The kill
  // therefore becomes a third distance of 0 or -1 after the two planes, and w stays 4 instead of
  // turning into NaN.
  key.user_clip_plane_cull = key.vertex_kill_and = 1;
  const auto culled = Capture(kTableShader, key, {0, 1});
  EXPECT_EQ(culled[0].cull_distances, (std::array<float, 8>{-3, 7, 0}));
  EXPECT_EQ(culled[1].cull_distances, (std::array<float, 8>{-3, 7, -1}));
  EXPECT_EQ(culled[1].position[3], 4);
  // The shader writes no point size, and -1 marks that.
  EXPECT_EQ(Capture("mov oPos, c0", key, {0})[0].point_parameters[0], -1);
}

TEST_F(SpirvVertexStage, PointsBecomeQuads) {
  constants_[0] = {1, 2, 0, 2};
  constants_[16] = {4, 0, 0, 0};
  system_.ndc_scale = {2, 1, 1};
  system_.point_vertex_diameter_max = 100;
  system_.point_constant_diameter = {8, 16};
  system_.point_screen_diameter_to_ndc_radius = {0.125f, 0.25f};
  system_.user_clip_planes[0] = {1, 0, 0, 0};
  Key key{.output_point_parameters = 1,
          .user_clip_plane_count = 1,
          .point_clip_plane_mode = 2,
          .host_vertex_shader_type = Type::kPointListAsQuads};

  // Size 4 gives a radius of 4 * 0.125 * w = 1 in x and 4 * 0.25 * 2 = 2 in y, around the host
  // center (2, 2). Bit 1 of the host index picks the right side and bit 0 the lower one. In this
  // mode the plane is evaluated at each corner, taken back to guest units: host x of 1 and 3 is
  // 0.5 and 1.5.
  const auto corners = Capture(kTableShader, key, {0, 1, 2, 3});
  for (uint32_t i = 0; i < 4; ++i) {
    const float right = i >> 1;
    const float below = i & 1;
    EXPECT_EQ(corners[i].position, (Float4{1 + 2 * right, 4 * below, 0, 2}));
    EXPECT_EQ(corners[i].point_parameters, (Float4{right, below}));
    EXPECT_EQ(corners[i].clip_distances[0], 0.5f + right);
  }

  key.point_clip_plane_mode = 1;
  // With no size exported the constant diameters apply, 8 and 16, so the radii are 2 and 8 and
  // corner 3 is at (2 + 2, 2 + 8). The clip distance is that of the guest center, x = 1, for the
  // whole quad.
  const CapturedVertex constant_size = Capture("mov oPos, c0", key, {3})[0];
  EXPECT_EQ(constant_size.position, (Float4{4, 10, 0, 2}));
  EXPECT_EQ(constant_size.clip_distances[0], 1);
}

TEST_F(SpirvVertexStage, RectanglesFindTheirRightAngle) {
  // The guest supplies only corners 0 to 2. The fourth is corner 1 plus corner 2 minus corner 0,
  // for attributes too: the shade is 20 + 100 - 10 = 110.
  const std::array<Float4, 4> corners{
      {{1, 1, 0, 1}, {5, 1, 0, 1}, {1, 3, 0.5f, 1}, {5, 3, 0.5f, 1}}};
  const std::array<float, 4> shades{10, 20, 100, 110};
  // Rectangle r has its right angle at guest vertex r.
  for (uint32_t vertex = 0; vertex < 9; ++vertex) {
    // Turns the corners by one vertex per rectangle. For vertex 4, in rectangle 1, this gives (4 +
    // 3 - 1) % 3 = 0, so its second vertex has the right angle.
    const uint32_t corner = (vertex + 3 - vertex / 3) % 3;
    constants_[vertex] = corners[corner];
    constants_[16 + vertex] = {shades[corner]};
  }
  system_.user_clip_planes[0] = {1, 10, 0, 0};
  // Sets b0, so the program ends in the cexece and the last export of c0 to o2 must not happen.
  runner_.bool_loop.bool_constants[0] = 1;
  // Each run must start afresh, and may end inside a conditional.
  const auto vertices = Capture(R"(
      (p0) add r2, r2, c16
      maxas r1._, r0.xx;  setp_ge r1.x, r0.x;  add r2, r2, c[16+a0]
      cexece b0; mov oPos, c[0+a0];  mov o2, r2
      exece; mov o2, c0)",
                                Key{.interpolator_mask = 0b100,
                                    .user_clip_plane_count = 1,
                                    .host_vertex_shader_type = Type::kRectangleListAsQuads},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  for (uint32_t i = 0; i < vertices.size(); ++i) {
    const Float4& corner = corners[i % 4];
    EXPECT_EQ(vertices[i].position, corner) << i;
    EXPECT_EQ(vertices[i].interpolators[2][0], shades[i % 4]) << i;
    EXPECT_EQ(vertices[i].clip_distances[0], corner[0] + 10 * corner[1]) << i;
  }
}

// Fixed control shader outputs stand in for real patches: the indices 10 to 13 and tessellation
// factors of 1, which leave only the corners of the domain. The geometry shader stores r0 and r1
// of each vertex side by side in the buffer at set 0, binding 1, which is read back as EDRAM.
TEST_F(SpirvVertexStage, DomainShadersGetCoordinatesAndIndexes) {
  using Registers = std::array<Float4, 2>;
  test::PipelineInfo info{
      .vertex = test::CompileTestGlsl(test::GlslStage::kVertex, "void main() {}"),
      .tessellation_control = test::CompileTestGlsl(test::GlslStage::kTessellationControl, R"(
          layout(vertices = 1) out;
          layout(location = 0) patch out vec4 indices;
          void main() {
            indices = vec4(10.0, 11.0, 12.0, 13.0);
            gl_TessLevelOuter = float[](1.0, 1.0, 1.0, 1.0);
            gl_TessLevelInner = float[](1.0, 1.0);
          })"),
      .geometry = test::CompileTestGlsl(test::GlslStage::kGeometry, R"(
          layout(triangles) in;
          layout(triangle_strip, max_vertices = 3) out;
          layout(location = 0) in vec4 r0[];
          layout(location = 1) in vec4 r1[];
          layout(set = 0, binding = 1) buffer Seen { uint count; vec4 registers[]; };
          void main() {
            for (int i = 0; i < 3; ++i) {
              uint slot = atomicAdd(count, 2u);
              registers[slot] = r0[i];
              registers[slot + 1u] = r1[i];
            }
            EmitVertex();
          })")};
  const test::RenderTarget target(runner_.device(), {.colors = {}});
  const auto run = [&](Type type) {
    info.tessellation_evaluation =
        test::TranslateVertexShader(runner_.config, "mov o0, r0; mov o1, r1",
                                    Key{.interpolator_mask = 3, .host_vertex_shader_type = type});
    // The count must start at 0 for each draw. It is the first word of the buffer, and the vec4
    // array is aligned to 16 bytes, which is why the registers are read from word 4.
    runner_.edram()[0] = 0;
    runner_.Draw(runner_.CreatePipeline(target, info), 1);
    const auto* seen = reinterpret_cast<const Registers*>(&runner_.edram()[4]);
    // Each vertex adds 2 to the count, one for each register. A set is used because geometry
    // invocations may run in any order and neighboring triangles repeat corners.
    return std::set(seen, seen + runner_.edram()[0] / 2);
  };
  const auto each = [](std::initializer_list<Float4> first, Float4 second) {
    std::set<Registers> expected;
    for (const Float4& r0 : first) expected.insert({r0, second});
    return expected;
  };
  // The register layout depends on the type. Triangles have the coordinates in r0 and the indices
  // in r1; quads put the first index after the coordinates when indexed by control point, but
  // before them when indexed by patch, with r1 left at zero.
  EXPECT_EQ(run(Type::kTriangleDomainCPIndexed), each({{1}, {0, 1}, {0, 0, 1}}, {10, 11, 12}));
  EXPECT_EQ(run(Type::kTriangleDomainPatchIndexed), each({{1}, {0, 1}, {0, 0, 1}}, {10}));
  EXPECT_EQ(run(Type::kQuadDomainCPIndexed),
            each({{0, 0, 10}, {0, 1, 10}, {1, 0, 10}, {1, 1, 10}}, {11, 12, 13}));
  EXPECT_EQ(run(Type::kQuadDomainPatchIndexed),
            each({{10, 0, 0}, {10, 0, 1}, {10, 1, 0}, {10, 1, 1}}, {}));
}

// Reuses the constants and the index buffer helper of the vertex fixture, but dispatches the
// shader as compute and reads its memory exports back.
class SpirvComputeStage : public SpirvVertexStage {
 protected:
  // r0 and r1 of every invocation that exports. Their sum weighted by c2 and c3 picks a slot.
  std::vector<Float4> Run(uint32_t x, uint32_t y = 1) {
    constexpr uint32_t kSlots = 512;
    constants_[0] = test::StreamConstant(test::ExportStream{
        .format = xenos::TextureFormat::k_32_32_32_32_FLOAT, .index_count = kSlots});
    // The shader exports two elements, r0 and r1, so each slot advances the stream index by 2.
    // That leaves room for slots 0 to 255 in the 512 elements.
    constants_[1] = {0, 2, 0, 0};
    const std::span<uint32_t> words = runner_.memory().first(4 * kSlots);
    // All ones marks an element as unwritten. As a float it is a NaN, which cannot be confused
    // with the indices and coordinates that the tests export.
    std::ranges::fill(words, UINT32_MAX);
    runner_.Dispatch(
        test::TranslateVertexShader(runner_.config, R"(
        dp4 r2.x, r0, c2;  dp4 r2.y, r1, c3;  add r2.x, r2.x, r2.y
        alloc export = 1
        mad eA, r2.x, c1, c0;  mov eM0, r0;  mov eM1, r1)",
                                    Key{.host_vertex_shader_type = Type::kMemExportCompute}),
        x, y);
    std::vector<Float4> exported;
    for (size_t i = 0; i < words.size(); i += 4) {
      if (words[i] != UINT32_MAX) exported.push_back(FromWords<Float4>(&words[i]));
    }
    return exported;
  }
};

TEST_F(SpirvComputeStage, OnlyVerticesOfTheDrawExport) {
  // The slot is r0.x + r1.x, the vertex index itself, so results come back sorted by index and not
  // by invocation.
  constants_[2] = constants_[3] = {1, 0, 0, 0};
  system_.compute_memexport_vertex_count = 5;
  system_.flags.vertex_index_load = system_.flags.vertex_index_reset = 1;
  system_.vertex_index_reset = 0xFFFF;
  system_.vertex_base_index = 3;
  SetIndexWords({0xFFFF0001, 0x00050002, 0x00090007, 0});
  // The first five indexes are 1, the reset value, 2, 5 and 7. The reset exports nothing and the
  // others gain the base of 3. The sixth invocation is past the vertex count, so index 9 does not
  // appear as 12.
  EXPECT_EQ(Run(6), (std::vector<Float4>{{4}, {}, {5}, {}, {8}, {}, {10}, {}}));

  // The second row of invocations starts at vertex 65535.
  system_.flags.vertex_index_no_load = system_.flags.vertex_number_in_r1 = 1;
  system_.flags.vertex_index_reset = 0;
  system_.compute_memexport_vertex_count = 65536;
  system_.vertex_base_index = -65530;
  // Vertex 65535 gives 65535 - 65530 = 5, now in r1, and the one after it is past the count. The
  // first row ends up at slots outside the stream. vertex_index_load is still set here, so the
  // no-load flag has to take precedence.
  EXPECT_EQ(Run(2, 2), (std::vector<Float4>{{}, {5}}));
}

TEST_F(SpirvComputeStage, PatchCornersGetADomainShadersRegisters) {
  system_.flags.vertex_index_load = system_.flags.vertex_index_load_32bit = 1;
  SetIndexWords({20, 21, 22, 23});
  // Weighs the corner as u + 2v, so (0, 0), (1, 0) and (1, 1) land in slots 0, 1 and 3 and are
  // read back in that order.
  constants_[2] = {1, 2, 0, 0};

  system_.flags.quad_patches = 1;
  // Four invocations run but only three are counted, so the corner (0, 1) must be absent. Every
  // corner gets all four indices of the patch, laid out as for a quad domain indexed by control
  // point.
  system_.compute_memexport_vertex_count = 3;
  const Float4 others{21, 22, 23};
  EXPECT_EQ(Run(4),
            (std::vector<Float4>{{0, 0, 20}, others, {1, 0, 20}, others, {1, 1, 20}, others}));

  // The quad flag stays set, and the expected registers are those of a triangle, so this flag has
  // to win. With a count of 2 the third corner, (1, 0, 0), is left out.
  system_.flags.triangle_patches = 1;
  system_.compute_memexport_vertex_count = 2;
  const Float4 all{20, 21, 22};
  EXPECT_EQ(Run(3), (std::vector<Float4>{{0, 0, 1}, all, {0, 1, 0}, all}));
}

}  // namespace
}  // namespace qor::graphics
