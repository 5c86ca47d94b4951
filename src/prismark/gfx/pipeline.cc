/*
 * Turns descriptions into Vulkan pipelines and keeps the driver's cache of compiled ones. A
 * graphics description is checked, given its static binding, then compiled either at once or by a
 * job on the compile pool; a compute pipeline is always compiled at once. Both compile methods end
 * in Publish on every path, which stores the status after the handle, so a thread that sees kReady
 * can use the handle. The helper structs translate the description and hand out pointers into
 * themselves, so they must outlive the Vulkan call.
 */
#include "prismark/gfx/pipeline.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/signature.h"

namespace prismark::gfx {
namespace {

// The state enumerations follow Vulkan's order.
static_assert(static_cast<int>(Topology::kTriangleStrip) == VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
// The last enumerator of each type is compared, so one added or dropped before it breaks the
// build, while two that swap places go unnoticed. The plain casts to Vulkan types further down
// rely on this match.
static_assert(static_cast<int>(CullMode::kBack) == VK_CULL_MODE_BACK_BIT);
static_assert(static_cast<int>(CompareFunction::kAlways) == VK_COMPARE_OP_ALWAYS);
static_assert(static_cast<int>(StencilOp::kDecrementWrap) == VK_STENCIL_OP_DECREMENT_AND_WRAP);
static_assert(static_cast<int>(BlendFactor::kSrcAlphaSaturate) ==
              VK_BLEND_FACTOR_SRC_ALPHA_SATURATE);
static_assert(static_cast<int>(BlendOp::kMax) == VK_BLEND_OP_MAX);

// Commands set these at draw time, so a change of viewport, stencil reference or blend constant
// needs no new pipeline.
constexpr std::array kDynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                    VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                    VK_DYNAMIC_STATE_BLEND_CONSTANTS};

// A shader's module for as long as its pipeline compiles.
class StageModule {
 public:
  // A null shader is legal: the module stays null, `result` stays VK_SUCCESS and the destructor's
  // call ignores the null handle. A constructor returns nothing, so the caller has to read
  // `result`.
  StageModule(Backend& backend, const Signature& signature, const Shader* shader)
      : device_(backend.device()) {
    if (!shader) return;
    // Vulkan gets only a pointer to these words, so they must live through the call. The size is
    // in bytes: 100 words give 400.
    const std::vector<uint32_t> words = signature.Remap(*shader);
    const VkShaderModuleCreateInfo info{
        .sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
        .codeSize = words.size() * sizeof(uint32_t),
        .pCode = words.data(),
    };
    result = vkCreateShaderModule(device_, &info, nullptr, &stage.module);
    stage.stage = ToVulkan(shader->stage());
  }
  // A copy would destroy the same module twice.
  StageModule(const StageModule&) = delete;
  StageModule& operator=(const StageModule&) = delete;
  ~StageModule() { vkDestroyShaderModule(device_, stage.module, nullptr); }

  VkResult result = VK_SUCCESS;
  VkPipelineShaderStageCreateInfo stage{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, .pName = "main"};

 private:
  VkDevice device_;
};

// States may come from a file, so the enumerations are checked too.
bool StatesAreInRange(const GraphicsPipelineDesc& desc) {
  // The enumerations are unsigned bytes, so an upper bound is enough, and the largest of several
  // values can stand for them all.
  const auto blend_ok = [](const BlendState& b) {
    return std::max({b.src_color, b.dst_color, b.src_alpha, b.dst_alpha}) <=
               BlendFactor::kSrcAlphaSaturate &&
           std::max(b.color_op, b.alpha_op) <= BlendOp::kMax && b.write_mask <= kWriteAll;
  };
  const auto face_ok = [](const StencilFace& f) {
    return std::max({f.fail, f.depth_fail, f.pass}) <= StencilOp::kDecrementWrap &&
           f.function <= CompareFunction::kAlways;
  };
  // A stored cull mode of 3 would otherwise be cast to Vulkan's front-and-back culling. Blend
  // slots and stencil faces are checked even when they are switched off.
  return desc.topology <= Topology::kTriangleStrip && desc.raster.cull <= CullMode::kBack &&
         desc.depth_stencil.depth_function <= CompareFunction::kAlways &&
         face_ok(desc.depth_stencil.front) && face_ok(desc.depth_stencil.back) &&
         std::ranges::all_of(desc.blend, blend_ok);
}

// Gives the reason for a refusal, or null when there is none. It runs before anything is created,
// so a refusal leaves nothing to undo.
const char* FindProblem(Backend& backend, const GraphicsPipelineDesc& desc) {
  if (!desc.vertex_shader || desc.vertex_shader->stage() != ShaderStage::kVertex) {
    return "no vertex shader";
  }
  if (!StatesAreInRange(desc)) return "a state is out of range";
  const TargetFormats& targets = desc.targets;
  // Sample counts are themselves bits of Vulkan's mask. Without the single-bit test, 6 would pass
  // on a device that offers 4.
  if (!std::has_single_bit(targets.samples) ||
      !(backend.limits().framebufferColorSampleCounts & targets.samples)) {
    return "the device lacks this sample count";
  }
  for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
    // The blend feature implies that the format can be a colour attachment, so one bit is enough
    // in either case.
    const VkFormatFeatureFlags needed = desc.blend[i].enable
                                            ? VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT
                                            : VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
    if (targets.color[i] != Format::kUnknown &&
        !(backend.FormatFeatures(targets.color[i]) & needed)) {
      return "a colour format cannot be drawn to or blended";
    }
  }
  if (targets.depth != Format::kUnknown &&
      !(backend.FormatFeatures(targets.depth) & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) {
    return "the depth format cannot be drawn to";
  }
  return nullptr;
}

// Packs the attributes end to end, taking the stride so far as the next offset: kFloat2, kFloat3
// and kUnorm8x4 get the offsets 0, 8 and 20, and the stride ends at 24.
struct VertexInput {
  explicit VertexInput(std::span<const VertexAttribute> layout) {
    constexpr std::pair<VkFormat, uint32_t> kFormats[]{{VK_FORMAT_R32G32_SFLOAT, 8},
                                                       {VK_FORMAT_R32G32B32_SFLOAT, 12},
                                                       {VK_FORMAT_R32G32B32A32_SFLOAT, 16},
                                                       {VK_FORMAT_R8G8B8A8_UNORM, 4}};
    for (const VertexAttribute attribute : layout) {
      // The enumerator is the index, so the table's rows must keep the order of VertexAttribute.
      const auto [format, bytes] = kFormats[static_cast<size_t>(attribute)];
      attributes.push_back({static_cast<uint32_t>(attributes.size()), 0, format, buffer.stride});
      buffer.stride += bytes;
    }
  }

  // Without attributes no vertex buffer is declared, which suits shaders that derive their
  // vertices from the index. The result points into this object and must not outlive it.
  VkPipelineVertexInputStateCreateInfo Info() const {
    return {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
        .vertexBindingDescriptionCount = attributes.empty() ? 0u : 1u,
        .pVertexBindingDescriptions = &buffer,
        .vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size()),
        .pVertexAttributeDescriptions = attributes.data(),
    };
  }

  VkVertexInputBindingDescription buffer{};
  std::vector<VkVertexInputAttributeDescription> attributes;
};

// Slots keep their numbers, gaps included. With colours in slots 0 and 2, `count` is 3 and slot 1
// stays VK_FORMAT_UNDEFINED, so the shader's output 2 still reaches slot 2.
struct Attachments {
  explicit Attachments(const GraphicsPipelineDesc& desc)
      : depth(GetFormatInfo(desc.targets.depth).vulkan) {
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
      if (desc.targets.color[i] == Format::kUnknown) continue;
      count = i + 1;
      formats[i] = GetFormatInfo(desc.targets.color[i]).vulkan;
      // Without a pixel shader the colours would be undefined.
      if (!desc.pixel_shader) continue;
      const BlendState& state = desc.blend[i];
      blends[i] = {state.enable,
                   static_cast<VkBlendFactor>(state.src_color),
                   static_cast<VkBlendFactor>(state.dst_color),
                   static_cast<VkBlendOp>(state.color_op),
                   static_cast<VkBlendFactor>(state.src_alpha),
                   static_cast<VkBlendFactor>(state.dst_alpha),
                   static_cast<VkBlendOp>(state.alpha_op),
                   state.write_mask};
    }
  }

  VkPipelineRenderingCreateInfo Rendering() const {
    return {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO,
        .colorAttachmentCount = count,
        .pColorAttachmentFormats = formats.data(),
        .depthAttachmentFormat = depth,
        .stencilAttachmentFormat = depth,
    };
  }
  VkPipelineColorBlendStateCreateInfo Blend() const {
    return {
        .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
        .attachmentCount = count,
        .pAttachments = blends.data(),
    };
  }

  uint32_t count = 0;
  std::array<VkFormat, kMaxRenderTargets> formats{};
  // Zeroed entries have a write mask of 0, so a slot that the constructor skips gets no colour
  // written.
  std::array<VkPipelineColorBlendAttachmentState, kMaxRenderTargets> blends{};
  VkFormat depth;
};

// Restart stays off for lists, where Vulkan allows it only with an extra feature.
VkPipelineInputAssemblyStateCreateInfo AssemblyInfo(Topology topology) {
  return {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = static_cast<VkPrimitiveTopology>(topology),
      .primitiveRestartEnable =
          topology == Topology::kLineStrip || topology == Topology::kTriangleStrip,
  };
}

// A feature that the device lacks is dropped silently: wireframe falls back to filled triangles,
// and depth is clipped even where clamping was asked for.
VkPipelineRasterizationStateCreateInfo RasterInfo(const RasterState& state,
                                                  const DeviceFeatures& features) {
  return {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
      .depthClampEnable = !state.depth_clip && features.depth_clamp,
      .polygonMode =
          state.wireframe && features.wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL,
      .cullMode = static_cast<VkCullModeFlags>(state.cull),
      .frontFace =
          state.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE,
      .depthBiasEnable = state.depth_bias != 0 || state.slope_scaled_depth_bias != 0,
      .depthBiasConstantFactor = static_cast<float>(state.depth_bias),
      .depthBiasSlopeFactor = state.slope_scaled_depth_bias,
      .lineWidth = 1,
  };
}

// Both faces share one pair of masks. The stencil reference is missing here because it is a
// dynamic state.
VkPipelineDepthStencilStateCreateInfo DepthStencilInfo(const DepthStencilState& state) {
  const auto face = [&state](const StencilFace& side) {
    return VkStencilOpState{
        .failOp = static_cast<VkStencilOp>(side.fail),
        .passOp = static_cast<VkStencilOp>(side.pass),
        .depthFailOp = static_cast<VkStencilOp>(side.depth_fail),
        .compareOp = static_cast<VkCompareOp>(side.function),
        .compareMask = state.stencil_read_mask,
        .writeMask = state.stencil_write_mask,
    };
  };
  return {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO,
      .depthTestEnable = state.depth_test,
      .depthWriteEnable = state.depth_write,
      .depthCompareOp = static_cast<VkCompareOp>(state.depth_function),
      .stencilTestEnable = state.stencil_test,
      .front = face(state.front),
      .back = face(state.back),
  };
}

// The data starts with a header that names the device and, through the UUID, the driver that wrote
// it. Data shorter than the header is turned down before it is read.
bool IsCacheOfThisDevice(std::span<const uint8_t> data, const VkPhysicalDeviceProperties& device) {
  VkPipelineCacheHeaderVersionOne header;
  if (data.size() < sizeof(header)) return false;
  // Copied out because the bytes need not be aligned for the struct.
  std::memcpy(&header, data.data(), sizeof(header));
  return header.headerSize == sizeof(header) &&
         header.headerVersion == VK_PIPELINE_CACHE_HEADER_VERSION_ONE &&
         header.vendorID == device.vendorID && header.deviceID == device.deviceID &&
         std::ranges::equal(header.pipelineCacheUUID, device.pipelineCacheUUID);
}

}  // namespace

// Null means a refusal or, when compiling at once, a failure. An asynchronous pipeline is returned
// before its outcome is known and may still end as kFailed.
Ref<Pipeline> RenderDevice::CreateGraphicsPipeline(const GraphicsPipelineDesc& desc) {
  if (const char* problem = FindProblem(backend(), desc)) {
    backend().Refuse(desc.name, problem);
    return nullptr;
  }
  // The binding comes first because it carries the signature that the shaders are remapped with.
  Ref<Binding> statics =
      CreateBinding(desc.name, desc.vertex_shader, desc.pixel_shader, desc.samplers);
  if (!statics) return nullptr;
  Ref<Pipeline> pipeline = new Pipeline(&backend(), desc.name, std::move(statics));
  // These are set before a job can start and the job never writes them, so they can be read while
  // it compiles.
  pipeline->targets_ = desc.targets;
  pipeline->scissor_test_ = desc.raster.scissor_test;
  pipeline->has_vertex_input_ = !desc.vertex_layout.empty();
  if (!desc.asynchronous) {
    pipeline->CompileGraphics(desc);
    return pipeline->GetStatus() == PipelineStatus::kReady ? pipeline : nullptr;
  }
  // The job holds no reference: the destructor cancels it, so the device never dies on its pool.
  pipeline->queued_desc_ = std::make_unique<GraphicsPipelineDesc>(desc);
  // The job works from its own copy because the caller's description may be gone by the time it
  // runs. The copy also keeps the shaders and the cache alive until then.
  backend().compile_pool().Enqueue(pipeline, [self = pipeline.get()] {
    self->CompileGraphics(*self->queued_desc_);
    // The status is already published here, so other threads may see kReady while this field is
    // still being cleared.
    self->queued_desc_.reset();
  });
  return pipeline;
}

Ref<Pipeline> RenderDevice::CreateComputePipeline(const ComputePipelineDesc& desc) {
  if (!desc.shader || desc.shader->stage() != ShaderStage::kCompute) {
    backend().Refuse(desc.name, "no compute shader");
    return nullptr;
  }
  Ref<Binding> statics = CreateBinding(desc.name, desc.shader, nullptr, desc.samplers);
  if (!statics) return nullptr;
  Ref<Pipeline> pipeline = new Pipeline(&backend(), desc.name, std::move(statics));
  pipeline->CompileCompute(*desc.shader);
  return pipeline->GetStatus() == PipelineStatus::kReady ? pipeline : nullptr;
}

// The signature is read from the member, since the move has emptied the parameter. This needs
// `statics_` to stay declared before `signature_`.
Pipeline::Pipeline(Backend* backend, std::string_view name, Ref<Binding> statics)
    : Object(backend, name), statics_(std::move(statics)), signature_(statics_->signature_) {}

Pipeline::~Pipeline() {
  // The job writes `handle_` through a raw pointer, so it has to be cancelled before the handle is
  // read and the members go.
  backend().compile_pool().Cancel(this);
  // Vulkan forbids destroying a pipeline that submitted commands still use, so the queue is given
  // the handle.
  backend().queue().DestroyLater(VK_OBJECT_TYPE_PIPELINE, handle_);
}

// Takes the static values as they stand now.
Ref<Binding> Pipeline::CreateBinding() const {
  Ref<Binding> binding = new Binding(&backend(), name(), statics_->signature_);
  binding->slots_ = statics_->slots_;
  binding->constants_ = statics_->constants_;
  return binding;
}

// Runs on the caller's thread or on a compile thread. The modules are needed only until the
// pipeline is created and go when this returns.
void Pipeline::CompileGraphics(const GraphicsPipelineDesc& desc) {
  const StageModule vertex(backend(), *signature_, desc.vertex_shader);
  const StageModule pixel(backend(), *signature_, desc.pixel_shader);
  // Vulkan's errors are negative and success is 0, so the smaller result is a failure if there is
  // one.
  if (const VkResult worst = std::min(vertex.result, pixel.result)) return Publish(worst);
  const std::array stages{vertex.stage, pixel.stage};

  // The structs below point into these two objects and to one another, so they are all kept as
  // locals until the call returns.
  const VertexInput vertex_input(desc.vertex_layout);
  const Attachments attachments(desc);
  const auto input = vertex_input.Info();
  const auto assembly = AssemblyInfo(desc.topology);
  const auto raster = RasterInfo(desc.raster, backend().info().features);
  const auto depth_stencil = DepthStencilInfo(desc.depth_stencil);
  const auto blend = attachments.Blend();
  const auto rendering = attachments.Rendering();
  // Only the counts matter, as the rectangles are dynamic.
  const VkPipelineViewportStateCreateInfo viewport{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
      .viewportCount = 1,
      .scissorCount = 1,
  };
  // The cast holds because FindProblem let only a single supported bit through.
  const VkPipelineMultisampleStateCreateInfo multisample{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
      .rasterizationSamples = static_cast<VkSampleCountFlagBits>(desc.targets.samples),
  };
  const VkPipelineDynamicStateCreateInfo dynamic{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
      .dynamicStateCount = kDynamicStates.size(),
      .pDynamicStates = kDynamicStates.data(),
  };
  // No render pass is named: the chained rendering info gives the formats instead. The vertex
  // stage comes first in the array, so a count of 1 leaves out the absent pixel stage.
  const VkGraphicsPipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
      .pNext = &rendering,
      .stageCount = desc.pixel_shader ? 2u : 1u,
      .pStages = stages.data(),
      .pVertexInputState = &input,
      .pInputAssemblyState = &assembly,
      .pViewportState = &viewport,
      .pRasterizationState = &raster,
      .pMultisampleState = &multisample,
      .pDepthStencilState = &depth_stencil,
      .pColorBlendState = &blend,
      .pDynamicState = &dynamic,
      .layout = signature_->layout()->pipeline_layout(),
  };
  // Vulkan synchronises access to a pipeline cache itself, so several compile threads can share
  // one.
  const VkPipelineCache cache = desc.cache ? desc.cache->handle_ : VK_NULL_HANDLE;
  Publish(vkCreateGraphicsPipelines(backend().device(), cache, 1, &info, nullptr, &handle_));
}

void Pipeline::CompileCompute(const Shader& shader) {
  const StageModule module(backend(), *signature_, &shader);
  if (module.result != VK_SUCCESS) return Publish(module.result);
  const VkComputePipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
      .stage = module.stage,
      .layout = signature_->layout()->pipeline_layout(),
  };
  Publish(vkCreateComputePipelines(backend().device(), nullptr, 1, &info, nullptr, &handle_));
}

// The release store comes last and pairs with the acquire in GetStatus. If it came before the
// handle was written, another thread could see kReady and a null handle.
void Pipeline::Publish(VkResult result) {
  const bool made = backend().Created(result, name());
  if (made) backend().SetName(VK_OBJECT_TYPE_PIPELINE, handle_, name());
  status_.store(made ? PipelineStatus::kReady : PipelineStatus::kFailed, std::memory_order_release);
}

Ref<PipelineStateCache> RenderDevice::CreatePipelineStateCache(std::string_view name,
                                                               std::span<const uint8_t> data) {
  // Foreign data is no error: it is reported and dropped, and the cache starts empty.
  if (!data.empty() && !IsCacheOfThisDevice(data, backend().properties())) {
    backend().Report(Severity::kInfo,
                     fmt::format("{}: the data is of another device or driver", name));
    data = {};
  }
  const VkPipelineCacheCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO,
      .initialDataSize = data.size(),
      .pInitialData = data.data(),
  };
  Ref<PipelineStateCache> cache = new PipelineStateCache(&backend(), name);
  const VkResult result =
      vkCreatePipelineCache(backend().device(), &info, nullptr, &cache->handle_);
  return backend().Created(result, name) ? cache : nullptr;
}

PipelineStateCache::~PipelineStateCache() {
  vkDestroyPipelineCache(backend().device(), handle_, nullptr);
}

// Asks for the size first, then for the bytes.
std::vector<uint8_t> PipelineStateCache::GetData() const {
  const VkDevice device = backend().device();
  size_t size = 0;
  if (vkGetPipelineCacheData(device, handle_, &size, nullptr) != VK_SUCCESS) return {};
  std::vector<uint8_t> data(size);
  // A cache that has grown meanwhile gives an incomplete result, which is still valid data.
  if (vkGetPipelineCacheData(device, handle_, &size, data.data()) < VK_SUCCESS) return {};
  // The second call sets `size` to the bytes it really wrote, which can be fewer than were
  // reserved.
  data.resize(size);
  return data;
}

}  // namespace prismark::gfx
