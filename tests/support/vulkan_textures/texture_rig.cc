/*
 * Sets up a texture cache that follows submissions through callbacks, and reads texels back with
 * compute shaders. The constructor leaves a submission open. Bind then puts a texture in fetch
 * constant 0 and requests it, and Read samples the view active there into a buffer that the host
 * copies out. The cache has to exist before the rig starts observing, since an opening submission
 * calls into it.
 */
#include "tests/support/vulkan_textures/texture_rig.h"

#include <fmt/format.h>

#include <cstring>

#include "qor/graphics/vulkan/services/glsl_compiler.h"
#include "qor/logging/log.h"

namespace test {

using namespace qor::graphics;
using namespace qor::graphics::vulkan;

namespace {

// The group size is 1 and the dispatch counts are the image's size, so one invocation handles one
// texel; in a 4x4 image (1, 2, 0) goes to index 9. texelFetch takes no cube, so a cube is sampled
// towards each texel's centre, with faces in the order +X, -X, +Y, -Y, +Z, -Z: on a face 4 wide, x
// = 0 gives p.x = 0.5 / 4 * 2 - 1 = -0.75.
constexpr std::string_view kReader = R"(
    layout(local_size_x = 1) in;
    layout(binding = 0) uniform SAMPLER image;
    layout(binding = 1) buffer Texels { vec4 texels[]; };
    layout(push_constant) uniform Constants { int level; };
    void main() {
      uvec3 at = gl_GlobalInvocationID, size = gl_NumWorkGroups;
    #if CUBE
      vec2 p = (vec2(at.xy) + 0.5) / vec2(size.xy) * 2.0 - 1.0;
      vec3 directions[] = {vec3(1, -p.y, -p.x), vec3(-1, -p.y, p.x), vec3(p.x, 1, p.y),
                           vec3(p.x, -1, -p.y), vec3(p.x, -p.y, 1), vec3(-p.x, -p.y, -1)};
      vec4 texel = textureLod(image, directions[at.z], float(level));
    #else
      vec4 texel = texelFetch(image, ivec3(at), level);
    #endif
      texels[(at.z * size.y + at.y) * size.x + at.x] = texel;
    })";

// Indexed by binding number, so the order has to match the bindings in kReader.
constexpr VkDescriptorPoolSize kReaderDescriptors[] = {
    {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}};

}  // namespace

Unique<VkPipeline> CompileComputePipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                          std::string_view source) {
  std::vector<uint32_t> spirv;
  std::string error;
  if (!CompileGlslToSpirv(VK_SHADER_STAGE_COMPUTE_BIT, fmt::format("#version 450\n{}", source),
                          spirv, error)) {
    qor::FatalError(error);
  }
  return util::CreateComputePipeline(device, layout, spirv);
}

TextureRig::TextureRig(const VulkanDevice& device, VkExtent2D scale) : services(device) {
  if (services.Initialize() && shared_memory.Initialize()) {
    textures =
        VulkanTextureCache::Create(guest.regs, shared_memory, scale.width, scale.height, services);
  }
  if (textures == nullptr) qor::FatalError("cannot set the texture cache up");
  services.submissions.AddObserver(*this);
  services.submissions.BeginSubmission(/*is_guest_command=*/true);

  const VkDescriptorSetLayoutBinding bindings[] = {
      {0, kReaderDescriptors[0].type, 1, VK_SHADER_STAGE_COMPUTE_BIT},
      {1, kReaderDescriptors[1].type, 1, VK_SHADER_STAGE_COMPUTE_BIT}};
  const VkPushConstantRange level{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(uint32_t)};
  set_layout_ = CreateSetLayout(device, bindings);
  layout_ = CreatePipelineLayout(device, {&set_layout_.get(), 1}, {&level, 1});
  // With maxLod left at 0, textureLod would hold a cube to level 0. The filters stay zero, which
  // is nearest, so neighbouring texels are not mixed in.
  sampler_ = Create(device, VkSamplerCreateInfo{.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
                                                .maxLod = VK_LOD_CLAMP_NONE});
}

TextureRig::~TextureRig() {
  // The rig goes on observing until the wait is over, so completions still reach shared_memory.
  services.submissions.AwaitAllQueueOperationsCompletion();
  services.submissions.RemoveObserver(*this);
}

void TextureRig::OnSubmissionOpened() {
  textures->BeginSubmission(services.submissions.current_submission());
}

void TextureRig::FinishFrame() {
  services.submissions.EndSubmission(/*is_swap=*/true);
  services.submissions.AwaitAllQueueOperationsCompletion();
  services.submissions.BeginSubmission(/*is_guest_command=*/true);
}

void TextureRig::Bind(const Fetch& fetch) {
  guest.regs.Set(regno::TextureFetchConstant(0), fetch);
  textures->TextureFetchConstantsWritten(1);
  textures->RequestTextures(1);
}

// Compiles the reader of a dimension at its first use and keeps it. The dimension's value indexes
// both arrays, so kSamplers has to follow the order of the enum.
VkPipeline TextureRig::GetReader(xenos::FetchOpDimension dimension) {
  constexpr const char* kSamplers[] = {"sampler2DArray", "sampler2DArray", "sampler3D",
                                       "samplerCube"};
  const auto index = static_cast<size_t>(dimension);
  if (!readers_[index]) {
    readers_[index] = CompileComputePipeline(
        services.device, layout_.get(),
        fmt::format("#define SAMPLER {}\n#define CUBE {:d}\n{}", kSamplers[index],
                    dimension == xenos::FetchOpDimension::kCube, kReader));
  }
  return readers_[index].get();
}

std::vector<TextureRig::Texel> TextureRig::Read(xenos::FetchOpDimension dimension, bool is_signed,
                                                VkExtent3D size, uint32_t level) {
  const VulkanDevice& device = services.device;
  const auto& vk = device.functions();
  const VkDescriptorImageInfo image{
      sampler_.get(), textures->GetActiveBindingOrNullImageView(0, dimension, is_signed),
      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  // The texture's upload has to be finished before the reader's separate submission samples it. A
  // submission is opened again so that later calls can go on recording.
  services.submissions.AwaitAllQueueOperationsCompletion();
  services.submissions.BeginSubmission(/*is_guest_command=*/true);

  // The size is that of the level asked for, with layers or the six faces as its depth. For
  // example, 4x4x6 gives 96 texels of 16 bytes, 1536 in all.
  std::vector<Texel> texels(size.width * size.height * size.depth);
  const size_t bytes = texels.size() * sizeof(Texel);
  const auto result = util::CreateDedicatedAllocationBuffer(
      device, bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, util::MemoryPurpose::kReadback);
  const VkDescriptorBufferInfo buffer{result->buffer.get(), 0, bytes};
  qor::ui::vulkan::LinkedTypeDescriptorSetAllocator allocator(device, kReaderDescriptors, 1);
  const VkDescriptorSet set = allocator.Allocate(set_layout_.get(), kReaderDescriptors);
  for (const uint32_t binding : {0, 1}) {
    // Both info pointers are set for either binding, as Vulkan reads just the one that the
    // descriptor type calls for.
    const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                     .dstSet = set,
                                     .dstBinding = binding,
                                     .descriptorCount = 1,
                                     .descriptorType = kReaderDescriptors[binding].type,
                                     .pImageInfo = &image,
                                     .pBufferInfo = &buffer};
    vk.vkUpdateDescriptorSets(device.device(), 1, &write, 0, nullptr);
  }
  util::SubmitAndWait(device, [&](VkCommandBuffer commands) {
    vk.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, GetReader(dimension));
    vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, layout_.get(), 0, 1, &set,
                               0, nullptr);
    vk.vkCmdPushConstants(commands, layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(level),
                          &level);
    vk.vkCmdDispatch(commands, size.width, size.height, size.depth);
  });
  // Where the memory is not host-coherent, the copy could otherwise see stale bytes.
  util::InvalidateMappedMemoryRange(device, *result);
  std::memcpy(texels.data(), result->mapping, bytes);
  return texels;
}

}  // namespace test
