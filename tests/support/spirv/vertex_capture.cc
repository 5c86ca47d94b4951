// Vertices are drawn as points into a geometry shader that copies them to the storage buffer.
#include <fmt/format.h>

#include <cstring>

#include "qor/base/bits.h"
#include "tests/support/spirv/shader_runner.h"

namespace test {
namespace {

using namespace qor::graphics;

// Writes a geometry shader whose inputs mirror the outputs that the key gives the vertex shader.
// The text depends on nothing but the key, so it can also serve as the cache key.
std::string MakeCaptureSource(SpirvModification::Vertex key) {
  std::string members = "vec4 gl_Position;";
  std::string inputs;
  std::string copies = "captured.position = gl_in[0].gl_Position;";
  const auto add_distances = [&](const char* built_in, const char* member, uint32_t count) {
    // GLSL has no arrays of zero length, so an unused built-in is not declared at all.
    if (count != 0) members += fmt::format("float {}[{}];", built_in, count);
    for (uint32_t i = 0; i < count; ++i) {
      copies += fmt::format("captured.{0}[{1}] = gl_in[0].{2}[{1}];", member, i, built_in);
    }
  };
  add_distances("gl_ClipDistance", "clip", key.GetClipDistanceCount());
  add_distances("gl_CullDistance", "cull", key.GetCullDistanceCount());

  // Locations are handed out without gaps, in the order of the mask's bits: mask 0b1010 puts
  // interpolator 1 at location 0 and interpolator 3 at location 1. The point parameters take the
  // next one.
  uint32_t location = 0;
  const auto add_input = [&](const char* type, const std::string& member) {
    inputs += fmt::format("layout(location = {0}) in {1} input_{0}[];", location, type);
    copies += fmt::format("captured.{} = input_{}[0];", member, location++);
  };
  for (const uint32_t i : qor::SetBits(key.interpolator_mask)) {
    add_input("vec4", fmt::format("interpolators[{}]", i));
  }
  if (key.output_point_parameters) {
    const bool is_quad =
        key.host_vertex_shader_type == Shader::HostVertexShaderType::kPointListAsQuads;
    add_input(is_quad ? "vec2" : "float", is_quad ? "point.xy" : "point.x");
  }
  // The Vertex struct must match CapturedVertex byte for byte: 16 + 16 + 32 + 32 + 256 = 352 bytes
  // under std430. The primitive ID of a point is its place in the index list, so repeated indexes
  // get separate entries. One emitted vertex is too few for a triangle, so the strip yields no
  // primitive.
  return fmt::format(R"(
      layout(points) in;
      layout(triangle_strip, max_vertices = 3) out;
      in gl_PerVertex {{ {} }} gl_in[];
      out gl_PerVertex {{ vec4 gl_Position; }};
      {}
      struct Vertex {{ vec4 position, point; float clip[8], cull[8]; vec4 interpolators[16]; }};
      layout(set = 0, binding = 1, std430) buffer Vertices {{ Vertex vertices[]; }};
      #define captured vertices[gl_PrimitiveIDIn]
      void main() {{ {} gl_Position = vec4(0.0); EmitVertex(); }})",
                     members, inputs, copies);
}

}  // namespace

// Keys that give the same source share one compiled shader. The returned reference stays valid as
// more are added, because a std::map does not move its entries.
const SpirvModule& ShaderRunner::GetCaptureShader(SpirvModification::Vertex key) {
  const auto [entry, is_new] = capture_shaders_.try_emplace(MakeCaptureSource(key));
  if (is_new) entry->second = CompileTestGlsl(GlslStage::kGeometry, entry->first);
  return entry->second;
}

std::vector<CapturedVertex> ShaderRunner::CaptureVertices(
    const SpirvModule& vertex, std::span<const uint32_t> host_indices,
    std::vector<VkVertexInputAttributeDescription> attributes) {
  const RenderTarget target(device_, {.colors = {}});
  const Pipeline pipeline = CreatePipeline(target, {.vertex = vertex,
                                                    .geometry = GetCaptureShader(vertex.key.vertex),
                                                    .vertex_attributes = std::move(attributes),
                                                    .topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST});
  // All vertices must fit in the mapped storage buffer, at 352 bytes each. What the buffer held in
  // that range is lost.
  std::vector<CapturedVertex> vertices(host_indices.size());
  const size_t size = vertices.size() * sizeof(CapturedVertex);
  // The shader writes just the members that its key names, so the rest would otherwise keep values
  // from an earlier use.
  std::memset(edram_.mapping, 0, size);
  DrawIndexed(pipeline, host_indices);
  std::memcpy(vertices.data(), edram_.mapping, size);
  return vertices;
}

std::array<Float4, xenos::kMaxInterpolators> ShaderRunner::Evaluate(std::string_view text) {
  // This first translation serves only to learn which interpolators the text writes.
  const uint32_t written =
      MakeSpirvShader(xenos::ShaderType::kVertex, text)->writes_interpolators();
  std::array<Float4, xenos::kMaxInterpolators> interpolators{};
  // A geometry shader cannot take all of them at once.
  for (const uint32_t mask : {written & 0x00FF, written & 0xFF00}) {
    // A half with nothing written needs no draw. A written mask of 0x0103 gives two draws, with
    // masks 0x0003 and 0x0100.
    if (mask == 0) continue;
    const SpirvModule vertex = TranslateVertexShader(
        config, text,
        {.interpolator_mask = mask,
         .dynamic_addressable_register_count = ucode::kTemporaryRegisterCount});
    const CapturedVertex captured = CaptureVertices(vertex, std::array{0u}).front();
    // Takes only this half's registers, since the capture holds zeros for the others and would
    // wipe the first half's results.
    for (const uint32_t i : qor::SetBits(mask)) interpolators[i] = captured.interpolators[i];
  }
  return interpolators;
}

}  // namespace test
