// Uniform blocks turned into read-only storage buffers, for the drivers that bind constants so.
#include "prismark/gfx/vulkan/signature.h"

#include <gmock/gmock.h>

#include <spirv_cross/spirv_cross.hpp>

#include "prismark/gfx/glsl.h"
#include "tests/support/spirv/modules.h"

namespace prismark::gfx {
namespace {

using testing::UnorderedElementsAre;

// Blocks alone and in an array, beside a storage block and push constants, which stay as they are.
constexpr char kShader[] = R"(
layout(binding = 0) uniform Shared { vec4 scale; float flip; };
layout(binding = 1) uniform Light { vec4 color; } lights[2];
layout(binding = 2) buffer Out { vec4 written[]; };
layout(push_constant) uniform Push { uint index; };
void main() {
  written[index] = flip > 0 ? scale * lights[1].color : lights[0].color;
})";

// The names of the blocks' types.
std::vector<std::string> Names(const spirv_cross::Compiler& module,
                               const spirv_cross::SmallVector<spirv_cross::Resource>& resources) {
  std::vector<std::string> names;
  for (const spirv_cross::Resource& resource : resources) {
    // The name belongs to the struct and not to the variable, so the array lights[2] appears once,
    // as Light.
    names.push_back(module.get_name(resource.base_type_id));
  }
  return names;
}

// In each stage that the renderer compiles.
class UniformBlocksAsStorage : public testing::TestWithParam<GlslStage> {};

// Compiles the shader, rewrites the module, and reflects both versions to compare them block by
// block.
TEST_P(UniformBlocksAsStorage, KeepsLayoutAndBindingsAndForbidsWrites) {
  const std::vector<uint32_t> before = CompileGlsl(GetParam(), kShader, "test");
  ASSERT_FALSE(before.empty());
  const std::vector<uint32_t> after = ReadUniformBlocksAsStorage(before);
  EXPECT_TRUE(test::IsValidSpirv(after));

  const spirv_cross::Compiler module(after);
  const spirv_cross::ShaderResources resources = module.get_shader_resources();
  EXPECT_THAT(Names(module, resources.uniform_buffers), testing::IsEmpty());
  // Both uniform blocks have moved here beside Out, which was a storage block from the start.
  EXPECT_THAT(Names(module, resources.storage_buffers),
              UnorderedElementsAre("Shared", "Light", "Out"));
  EXPECT_THAT(Names(module, resources.push_constant_buffers), UnorderedElementsAre("Push"));
  const spirv_cross::Compiler original(before);
  for (const spirv_cross::Resource& resource : resources.storage_buffers) {
    const std::string name = module.get_name(resource.base_type_id);
    SCOPED_TRACE(name);
    // Only the converted blocks must be read-only. Out has to stay writable, as the shader stores
    // into it.
    const bool was_uniform = name != "Out";
    EXPECT_EQ(module.get_buffer_block_flags(resource.id).get(spv::DecorationNonWritable),
              was_uniform);
    // The id from the new module is looked up in the old one, so this also relies on the rewriting
    // keeping ids.
    EXPECT_EQ(module.get_decoration(resource.id, spv::DecorationBinding),
              original.get_decoration(resource.id, spv::DecorationBinding));
    const spirv_cross::SPIRType& type = module.get_type(resource.base_type_id);
    for (uint32_t i = 0; i < type.member_types.size(); ++i) {
      // Offsets must stay as the uniform layout set them, since the CPU side fills the same bytes:
      // in Shared, scale is at 0 and flip at 16.
      EXPECT_EQ(module.type_struct_member_offset(type, i),
                original.type_struct_member_offset(original.get_type(resource.base_type_id), i));
    }
  }
}

// The empty first argument leaves the suite without a prefix; the test runs once for each of the
// three stages.
INSTANTIATE_TEST_SUITE_P(, UniformBlocksAsStorage,
                         testing::Values(GlslStage::Vertex, GlslStage::Pixel, GlslStage::Compute));

}  // namespace
}  // namespace prismark::gfx
