/*
 * Runs shaders on a test device against host-visible buffers that stand for guest memory, EDRAM
 * and the constants. A test fills those and the public state, then draws or dispatches; both ways
 * lead to Run, which uploads the constants, writes fresh descriptor sets, submits the commands and
 * gives the sets back. Memory and EDRAM keep their contents from run to run, so one shader's
 * output can be the next one's input. Descriptor writes must match the binding order of
 * CreateLayout.
 */
#include "tests/support/spirv/shader_runner.h"

#include <algorithm>
#include <cstring>

namespace test {
namespace {

using namespace qor::graphics;
using qor::ui::vulkan::Unique;
namespace util = qor::ui::vulkan::util;

constexpr size_t kZeroedMemorySize = 1 << 20;
constexpr size_t kEdramSize = 2 * xenos::kEdramSizeBytes;
// A limit for each descriptor type within one run, since the pool is emptied after it.
constexpr uint32_t kMaxDescriptors = 256;

// Values that leave a shader's results alone: scales of one and an alpha test that passes
// everything. They are the starting contents of `system`, which is uploaded anew on each run.
YuSystemConstants MakeNeutralConstants() {
  YuSystemConstants constants;
  constants.flags.vtx_w0_fmt = 1;
  constants.flags.alpha_test_function = xenos::CompareFunction::kAlways;
  constants.line_loop_closing_index = UINT32_MAX;
  constants.vertex_index_max = xenos::kVertexIndexMask;
  constants.ndc_scale.fill(1.0f);
  constants.color_exp_bias.fill(1.0f);
  return constants;
}

Unique<VkDescriptorPool> CreateDescriptorPool(const qor::ui::vulkan::VulkanDevice& device) {
  const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kMaxDescriptors},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kMaxDescriptors},
                                        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kMaxDescriptors},
                                        {VK_DESCRIPTOR_TYPE_SAMPLER, kMaxDescriptors}};
  // Room for the sets of a single run. The pool has no flag for freeing sets one by one, so Run
  // has to reset it before the next allocation.
  return Create(device,
                VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                           .maxSets = spirv::kSetCount,
                                           .poolSizeCount = std::size(sizes),
                                           .pPoolSizes = sizes});
}

// A null shader is GLSL, which gets every constant at its own index.
void PackFloatConstants(const SpirvShader* shader, const ShaderRunner::FloatConstants& constants,
                        uint8_t* out) {
  // For a translated shader the constants it reads are packed without gaps: if it reads 0, 5 and
  // 9, they land in slots 0, 1 and 2. Slots past the last one written keep what an earlier run
  // left there.
  for (uint32_t i = 0; i < constants.size(); ++i) {
    if (shader && !shader->constant_register_map().ReadsFloatConstant(i)) continue;
    std::memcpy(out, &constants[i], sizeof(Float4));
    out += sizeof(Float4);
  }
}

// Vulkan reads the pointed-to info during the update call, so callers may pass temporaries.
void WriteDescriptor(const VulkanTestDevice& device, VkWriteDescriptorSet write) {
  write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  write.descriptorCount = 1;
  device.vk().vkUpdateDescriptorSets(device.device().device(), 1, &write, 0, nullptr);
}

// A free function of the flag, so that CoveringQuad can ask for both forms whatever the current
// config is.
std::string ConstantsDefinitionFor(bool in_storage) {
  return in_storage ? "#define CONSTANTS readonly buffer\n" : "#define CONSTANTS uniform\n";
}

}  // namespace

ShaderRunner::ShaderRunner() : system(MakeNeutralConstants()) {
  config.features = SpirvFeatures(&device_.device());
  // Pages that no test touches cost nothing.
  memory_ = util::CreateDedicatedAllocationBuffer(
                device_.device(), xenos::kPhysicalMemorySize,
                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                util::MemoryPurpose::kReadback)
                .value();
  // Clears just the first 1 MiB, as touching the rest would make its pages real. A test that works
  // above that must write what it reads.
  std::memset(memory_.mapping, 0, kZeroedMemorySize);
  edram_ = device_.HostBuffer(kEdramSize, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  for (Buffer& buffer : constants_) {
    // Both usages, because the config decides between uniform and storage descriptors when the
    // sets are written, after these buffers exist.
    buffer = device_.HostBuffer(sizeof(FloatConstants), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                                                            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  }
  descriptor_pool_ = CreateDescriptorPool(device_.device());
}

// A view of the mapped buffer in 32-bit words, so byte address 0x1000 is element 1024. It is valid
// as long as the runner lives.
std::span<uint32_t> ShaderRunner::memory() const {
  return {reinterpret_cast<uint32_t*>(memory_.mapping),
          xenos::kPhysicalMemorySize / sizeof(uint32_t)};
}

std::span<uint32_t> ShaderRunner::edram() const {
  return {reinterpret_cast<uint32_t*>(edram_.mapping), kEdramSize / sizeof(uint32_t)};
}

void ShaderRunner::UploadConstants(const Pipeline& pipeline) {
  // Each block must fit in sizeof(FloatConstants), the size of every constants buffer.
  const auto upload = [&](uint32_t binding, const auto& block) {
    std::memcpy(constants_[binding].mapping, &block, sizeof(block));
  };
  upload(spirv::kBindingSystemConstants, system);
  upload(spirv::kBindingBoolLoopConstants, bool_loop);
  upload(spirv::kBindingFetchConstants, fetch_constants);
  // Entry 0 is the vertex shader and entry 1 the pixel shader. A null entry uploads the constants
  // unpacked.
  PackFloatConstants(pipeline.shaders_[0].get(), vertex_constants,
                     constants_[spirv::kBindingVertexFloatConstants].mapping);
  PackFloatConstants(pipeline.shaders_[1].get(), pixel_constants,
                     constants_[spirv::kBindingPixelFloatConstants].mapping);
}

void ShaderRunner::WriteBuffers(const Pipeline& pipeline,
                                std::span<const VkDescriptorSet> sets) const {
  const auto write = [&](uint32_t set, uint32_t binding, uint32_t element,
                         const VkDescriptorBufferInfo& range) {
    WriteDescriptor(device_, {.dstSet = sets[set],
                              .dstBinding = binding,
                              .dstArrayElement = element,
                              .descriptorType = set == spirv::kSetConstants
                                                    ? ConstantsDescriptorType(config.features)
                                                    : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                              .pBufferInfo = &range});
  };
  // A layout with fewer bindings than the device needs sees only the start of each.
  const uint32_t stride = xenos::kPhysicalMemorySize / pipeline.memory_binding_count_;
  // Memory is cut into equal pieces, with 4 bindings a quarter each, and a piece is bound no
  // larger than the device permits.
  const uint32_t size = std::min(stride, device_.device().properties().maxStorageBufferRange);
  // The offset is computed in 64 bits so that the product can't wrap in 32.
  for (uint32_t i = 0; i < pipeline.memory_binding_count_; ++i) {
    write(spirv::kSetSharedMemoryAndEdram, spirv::kBindingSharedMemory, i,
          {memory_.buffer.get(), VkDeviceSize{stride} * i, size});
  }
  write(spirv::kSetSharedMemoryAndEdram, spirv::kBindingEdram, 0,
        {edram_.buffer.get(), 0, VK_WHOLE_SIZE});
  // The buffer's index is its binding number, the same one UploadConstants writes by.
  for (uint32_t i = 0; i < constants_.size(); ++i) {
    write(spirv::kSetConstants, i, 0, {constants_[i].buffer.get(), 0, VK_WHOLE_SIZE});
  }
}

void ShaderRunner::WriteTextures(const SpirvShader& shader, VkDescriptorSet set) const {
  // Counts on across both loops, textures first and then samplers, as CreateLayout numbered them:
  // with two textures the first sampler is binding 2.
  uint32_t binding = 0;
  const auto write = [&](VkDescriptorType type, const VkDescriptorImageInfo& info) {
    WriteDescriptor(
        device_,
        {.dstSet = set, .dstBinding = binding++, .descriptorType = type, .pImageInfo = &info});
  };
  // The image behind each view must already be in the shader-read layout, because nothing here
  // moves it there.
  for (const SpirvShader::TextureBinding texture : shader.host_texture_bindings()) {
    write(VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
          {VK_NULL_HANDLE, image_for(texture), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
  }
  for (const SpirvShader::SamplerBinding sampler : shader.host_sampler_bindings()) {
    write(VK_DESCRIPTOR_TYPE_SAMPLER, {.sampler = sampler_for(sampler)});
  }
}

void ShaderRunner::Run(const Pipeline& pipeline,
                       const std::function<void(VkCommandBuffer)>& record) {
  const auto& vk = device_.vk();
  std::vector<VkDescriptorSetLayout> layouts;
  for (const auto& layout : pipeline.set_layouts_) layouts.push_back(layout.get());
  const VkDescriptorSetAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = descriptor_pool_.get(),
      .descriptorSetCount = spirv::kSetCount,
      .pSetLayouts = layouts.data()};
  std::array<VkDescriptorSet, spirv::kSetCount> sets;
  // A failed assertion returns from the function, so Run has to stay void and its callers do not
  // see the failure directly.
  ASSERT_EQ(vk.vkAllocateDescriptorSets(device_.device().device(), &allocation, sets.data()),
            VK_SUCCESS);
  // Done on each run, so changes to the constants between two draws of the same pipeline take
  // effect.
  UploadConstants(pipeline);
  WriteBuffers(pipeline, sets);
  for (size_t stage = 0; stage < pipeline.shaders_.size(); ++stage) {
    if (!pipeline.shaders_[stage]) continue;
    WriteTextures(*pipeline.shaders_[stage], sets[spirv::kSetVertexTextures + stage]);
  }

  const VkPipelineBindPoint bind_point =
      pipeline.target_ ? VK_PIPELINE_BIND_POINT_GRAPHICS : VK_PIPELINE_BIND_POINT_COMPUTE;
  // The barrier of SubmitInOrder is recorded ahead of this callback and so stays outside the
  // render pass, where a barrier like it belongs.
  SubmitInOrder(device_, [&](VkCommandBuffer commands) {
    if (pipeline.target_) pipeline.target_->BeginPass(commands);
    // The vertex buffer is guest memory itself, from its first byte.
    if (pipeline.reads_vertex_input_) {
      const VkDeviceSize offset = 0;
      vk.vkCmdBindVertexBuffers(commands, 0, 1, &memory_.buffer.get(), &offset);
    }
    vk.vkCmdBindPipeline(commands, bind_point, pipeline.pipeline_.get());
    vk.vkCmdBindDescriptorSets(commands, bind_point, pipeline.layout_.get(), 0, sets.size(),
                               sets.data(), 0, nullptr);
    record(commands);
    if (pipeline.target_) vk.vkCmdEndRenderPass(commands);
  });
  // Frees all the sets at once. The GPU must be done with them, so this has to stay after the
  // submission.
  vk.vkResetDescriptorPool(device_.device().device(), descriptor_pool_.get(), 0);
}

void ShaderRunner::Draw(const Pipeline& pipeline, uint32_t vertex_count) {
  Run(pipeline,
      [&](VkCommandBuffer commands) { device_.vk().vkCmdDraw(commands, vertex_count, 1, 0, 0); });
}

void ShaderRunner::DrawIndexed(const Pipeline& pipeline, std::span<const uint32_t> indices) {
  // Local to the call, so it must outlive Run, which submits the commands that read it.
  const Buffer buffer = device_.HostBuffer(indices.size_bytes(), VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
  std::memcpy(buffer.mapping, indices.data(), indices.size_bytes());
  Run(pipeline, [&](VkCommandBuffer commands) {
    device_.vk().vkCmdBindIndexBuffer(commands, buffer.buffer.get(), 0, VK_INDEX_TYPE_UINT32);
    device_.vk().vkCmdDrawIndexed(commands, indices.size(), 1, 0, 0, 0);
  });
}

void ShaderRunner::Dispatch(const SpirvModule& module, uint32_t x, uint32_t y, uint32_t z) {
  // The target stays null, which makes Run bind for compute and skip the render pass. The pipeline
  // is built on each call and dropped afterwards.
  Pipeline pipeline = CreateLayout({&module});
  pipeline.pipeline_ =
      util::CreateComputePipeline(device_.device(), pipeline.layout_.get(), module.words);
  Run(pipeline, [&](VkCommandBuffer commands) { device_.vk().vkCmdDispatch(commands, x, y, z); });
}

// For a test's own GLSL: put it before the source, so that a block declared with CONSTANTS matches
// the descriptor type in use.
std::string ShaderRunner::ConstantsDefinition() const {
  return ConstantsDefinitionFor(config.features.constants_in_storage_buffers);
}

SpirvModule ShaderRunner::CoveringQuad() const {
  static const auto compile = [](bool in_storage) {
    return CompileTestGlsl(GlslStage::kVertex, ConstantsDefinitionFor(in_storage) + R"(
      layout(set = 1, binding = 1) CONSTANTS Constants { vec4 c[256]; };
      layout(location = 0) out vec4 interpolator;
      void main() {
        vec2 corner = vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1);
        interpolator = vec4(corner, 0.0, 0.0);
        gl_Position = vec4(corner * 2.0 - 1.0, c[255].x + dot(corner, c[255].yz), 1.0);
      })");
  };
  // Both forms are compiled on the first call and shared by all runners, since the config may
  // differ between calls.
  static const SpirvModule kUniform = compile(false), kStorage = compile(true);
  return config.features.constants_in_storage_buffers ? kStorage : kUniform;
}

// Uses one sample and the default colour format, and returns width * height texels. Four vertices
// match CoveringQuad. In a 2 by 2 target the interpolator is 0.25 or 0.75 on each axis, at the
// pixel centres.
std::vector<Float4> ShaderRunner::Shade(const SpirvModule& fragment, VkExtent2D extent) {
  const RenderTarget target(device_, {.extent = extent});
  Draw(CreatePipeline(target, {.vertex = CoveringQuad(), .fragment = fragment}), 4);
  return target.ReadColor();
}

}  // namespace test
