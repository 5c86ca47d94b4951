/*
 * Times the recording of draws made directly with Vulkan commands. One uniform buffer holds a slot
 * for each draw, and a single descriptor set with a dynamic offset selects the slot, so a draw
 * costs one copy, one bind and one vkCmdDraw. Submitting and waiting happen while the timer is
 * paused. As each iteration ends with an idle queue, the next can overwrite the same slots.
 */
#include "bench/prismark/support/bare_draws.h"

#include <cstring>
#include <vector>

#include "prismark/gfx/glsl.h"
#include "prismark/gfx/vulkan/backend.h"
#include "qor/base/bits.h"

namespace prismark::gfx {
namespace {

// With rasterizer discard on, Vulkan ignores the viewport, multisample, depth and blend states, so
// their pointers stay null and no fragment shader is needed. The caller has to destroy the
// pipeline.
VkPipeline CreateBarePipeline(VkDevice device, VkPipelineLayout layout) {
  const auto words = CompileGlsl(GlslStage::Vertex, kDegenerateVertexGlsl, "VS");
  const VkShaderModuleCreateInfo module{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, nullptr, 0,
                                        words.size() * 4, words.data()};
  // The module handle is still null here; vkCreateShaderModule fills it in before the pipeline
  // reads the stage.
  VkPipelineShaderStageCreateInfo stage{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
      .stage = VK_SHADER_STAGE_VERTEX_BIT,
      .pName = "main"};
  vkCreateShaderModule(device, &module, nullptr, &stage.module);
  // No attachment formats, to match the rendering below, which has no attachments either.
  const VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  const VkPipelineVertexInputStateCreateInfo input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  const VkPipelineInputAssemblyStateCreateInfo assembly{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
  const VkPipelineRasterizationStateCreateInfo raster{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
      .rasterizerDiscardEnable = VK_TRUE,
      .lineWidth = 1};
  const VkGraphicsPipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
      .pNext = &rendering,
      .stageCount = 1,
      .pStages = &stage,
      .pVertexInputState = &input,
      .pInputAssemblyState = &assembly,
      .pRasterizationState = &raster,
      .layout = layout,
  };
  VkPipeline pipeline;
  vkCreateGraphicsPipelines(device, nullptr, 1, &info, nullptr, &pipeline);
  // Vulkan needs the module only while the pipeline is being created.
  vkDestroyShaderModule(device, stage.module, nullptr);
  return pipeline;
}

}  // namespace

// The layer's back end does the set-up; what is timed is Vulkan alone.
void TimeBareDraws(benchmark::State& state, uint32_t draws, uint32_t constant_bytes) {
  // Dynamic offsets must be multiples of a device limit that Vulkan caps at 256. So 100 bytes of
  // constants take a slot of 256, and 300 take 512.
  const uint32_t stride = qor::AlignUp(constant_bytes, 256);
  const std::vector<uint8_t> constants(constant_bytes);
  const Ref<Backend> backend = Backend::Create({});
  Queue& queue = backend->queue();
  const auto memory =
      HostBuffer::Create(*backend, "constants", draws * stride, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
  BindingLayout* bindings = backend->GetBindingLayout(
      {{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_VERTEX_BIT}}});
  // The range is one slot from the start of the buffer. The offset given at bind time moves it,
  // and for the last draw it ends exactly at draws * stride.
  const Descriptor descriptor{.buffer = {memory->At(0).buffer, 0, stride}};
  const VkDescriptorSet set = bindings->WriteSet(&descriptor);
  const VkPipelineLayout layout = bindings->pipeline_layout();
  const VkPipeline pipeline = CreateBarePipeline(backend->device(), layout);

  Queue::Commands commands = queue.Begin();
  for (auto _ : state) {
    backend->BeginRendering(
        commands.buffer,
        {.sType = VK_STRUCTURE_TYPE_RENDERING_INFO, .renderArea = {{}, {1, 1}}, .layerCount = 1});
    vkCmdBindPipeline(commands.buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    for (uint32_t i = 0; i < draws; ++i) {
      const uint32_t offset = i * stride;
      std::memcpy(memory->At(offset).data, constants.data(), constant_bytes);
      vkCmdBindDescriptorSets(commands.buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set,
                              1, &offset);
      vkCmdDraw(commands.buffer, 3, 1, 0, 0);
    }
    state.PauseTiming();
    backend->EndRendering(commands.buffer);
    queue.Submit(commands, nullptr, nullptr);
    // The GPU must be done with the constants before the next iteration writes over them.
    queue.WaitIdle();
    commands = queue.Begin();
    state.ResumeTiming();
  }
  // The last iteration left newly begun commands behind, which are submitted with nothing recorded
  // in them.
  queue.Submit(commands, nullptr, nullptr);
  queue.DestroyLater(VK_OBJECT_TYPE_PIPELINE, pipeline);
}

}  // namespace prismark::gfx
