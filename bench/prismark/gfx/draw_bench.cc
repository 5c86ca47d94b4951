// The cost of recording draws with changed constants, against the same commands in bare Vulkan.

#include "bench/support/ratio.h"
#include "prismark/device/blitter.h"
#include "prismark/gfx/glsl.h"
#include "prismark/gfx/pass.h"
#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {
namespace {

constexpr uint32_t kDraws = 10'000;
constexpr uint32_t kStride = 256;
using Constants = std::array<uint32_t, kStride / 4>;

// Every triangle is degenerate, so that running the commands takes little time.
constexpr std::string_view kVertexGlsl = R"(
layout(binding = 0) uniform Constants { vec4 position; };
void main() { gl_Position = position; })";

void LayerDraws(benchmark::State& state) {
  const Ref<Context> context = Context::Create(RenderDevice::Create({}));
  RenderDevice* device = context->device();
  const auto constants = device->CreateConstantBuffer("constants", sizeof(Constants));
  const auto target = device->CreateTexture(
      {.width = 1, .height = 1, .format = Format::RGBA8_UNORM, .bind = Bind::kRenderTarget});
  const auto pipeline = device->CreateGraphicsPipeline(
      {.vertex_shader = CompileShader(device, "VS", ShaderStage::kVertex, {kVertexGlsl})});
  pipeline->statics().Set("Constants", constants);
  const auto binding = pipeline->CreateBinding();
  context->SetRenderTarget(target->target_view());
  context->SetPipelineState(pipeline);
  context->CommitShaderResources(binding);

  for (auto _ : state) {
    for (uint32_t i = 0; i < kDraws; ++i) {
      context->WriteBuffer(constants, Constants{i});
      context->Draw(3);
    }
    state.PauseTiming();
    context->FinishFrame();
    context->WaitForIdle();
    state.ResumeTiming();
  }
}

void Blits(benchmark::State& state) {
  const Ref<Context> context = Context::Create(RenderDevice::Create({}));
  Blitter blitter;
  blitter.Initialize(context->device());
  Ref<Texture> source, target;
  RenewPicture(context->device(), source, {"source", 8, 8, Format::RGBA8_UNORM});
  RenewPicture(context->device(), target, {"target", 8, 8, Format::RGBA8_UNORM});
  for (auto _ : state) {
    for (uint32_t i = 0; i < kDraws; ++i) {
      blitter.Copy(context, source->shader_view(), Blitter::Source::kColor,
                   {static_cast<int32_t>(i % 4), 0, 4, 4}, target->target_view(), {0, 0, 4, 4});
    }
    state.PauseTiming();
    context->FinishFrame();
    context->WaitForIdle();
    state.ResumeTiming();
  }
}

VkPipeline CreateBarePipeline(VkDevice device, VkPipelineLayout layout) {
  const auto words = CompileGlsl(GlslStage::Vertex, kVertexGlsl, "VS");
  const VkShaderModuleCreateInfo module{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO, nullptr, 0,
                                        words.size() * 4, words.data()};
  VkPipelineShaderStageCreateInfo stage{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
      .stage = VK_SHADER_STAGE_VERTEX_BIT,
      .pName = "main"};
  vkCreateShaderModule(device, &module, nullptr, &stage.module);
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
  vkDestroyShaderModule(device, stage.module, nullptr);
  return pipeline;
}

// The layer's back end does the set-up; what is timed is Vulkan alone.
void BareDraws(benchmark::State& state) {
  const Ref<Backend> backend = Backend::Create({});
  Queue& queue = backend->queue();
  const auto memory = HostBuffer::Create(*backend, "constants", kDraws * kStride,
                                         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
  BindingLayout* bindings = backend->GetBindingLayout(
      {{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_VERTEX_BIT}}});
  const Descriptor descriptor{.buffer = {memory->At(0).buffer, 0, kStride}};
  const VkDescriptorSet set = bindings->WriteSet(&descriptor);
  const VkPipelineLayout layout = bindings->pipeline_layout();
  const VkPipeline pipeline = CreateBarePipeline(backend->device(), layout);

  Queue::Commands commands = queue.Begin();
  for (auto _ : state) {
    backend->BeginRendering(
        commands.buffer,
        {.sType = VK_STRUCTURE_TYPE_RENDERING_INFO, .renderArea = {{}, {1, 1}}, .layerCount = 1});
    vkCmdBindPipeline(commands.buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    for (uint32_t i = 0; i < kDraws; ++i) {
      const uint32_t offset = i * kStride;
      const Constants constants{i};
      std::memcpy(memory->At(offset).data, &constants, sizeof(constants));
      vkCmdBindDescriptorSets(commands.buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set,
                              1, &offset);
      vkCmdDraw(commands.buffer, 3, 1, 0, 0);
    }
    state.PauseTiming();
    backend->EndRendering(commands.buffer);
    queue.Submit(commands, nullptr, nullptr);
    queue.WaitIdle();
    commands = queue.Begin();
    state.ResumeTiming();
  }
  queue.Submit(commands, nullptr, nullptr);
  queue.DestroyLater(VK_OBJECT_TYPE_PIPELINE, pipeline);
}

BENCHMARK(LayerDraws)->Iterations(20);
BENCHMARK(Blits)->Iterations(5);
BENCHMARK(BareDraws)->Iterations(20);
const bench::Ratio kDrawRatio("10,000 draws with changed constants against bare Vulkan",
                              "LayerDraws", "BareDraws", 1.5);
const bench::Ratio kBlitRatio("10,000 small blits against bare Vulkan", "Blits", "BareDraws", 2.5);

}  // namespace
}  // namespace prismark::gfx
