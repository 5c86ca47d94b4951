#pragma once

#include <atomic>
#include <vector>

#include "prismark/gfx/binding.h"
#include "prismark/gfx/pipeline_state.h"

namespace prismark::gfx {

// The driver's compiled pipelines, to be kept from one run to the next.
class PipelineStateCache final : public Object {
 public:
  ~PipelineStateCache() override;

  // Any thread, also while pipelines compile. Empty on failure.
  std::vector<uint8_t> GetData() const;

 private:
  friend class Pipeline;
  friend class RenderDevice;
  using Object::Object;

  VkPipelineCache handle_ = VK_NULL_HANDLE;
};

struct GraphicsPipelineDesc {
  std::string name{};
  Ref<Shader> vertex_shader{};
  Ref<Shader> pixel_shader{};  // Optional.
  TargetFormats targets{};
  Topology topology = Topology::kTriangleList;
  std::vector<VertexAttribute> vertex_layout{};
  RasterState raster{};
  DepthStencilState depth_stencil{};
  std::array<BlendState, kMaxRenderTargets> blend{};
  std::vector<NamedSampler> samplers{};
  Ref<PipelineStateCache> cache{};
  // Compile on the device's threads; `GetStatus` tells when the pipeline can draw.
  bool asynchronous = false;
};

struct ComputePipelineDesc {
  std::string name{};
  Ref<Shader> shader{};
  std::vector<NamedSampler> samplers{};
};

enum class PipelineStatus : uint8_t { kCompiling, kReady, kFailed };

class Pipeline final : public Object {
 public:
  ~Pipeline() override;

  // Never blocks.
  PipelineStatus GetStatus() const { return status_.load(std::memory_order_acquire); }

  // The static variables: what is set here is copied into each binding made afterwards.
  Binding& statics() { return *statics_; }
  // The binding also fits every other pipeline of the same shaders.
  Ref<Binding> CreateBinding() const;

 private:
  friend class Context;
  friend class RenderDevice;

  Pipeline(Backend* backend, std::string_view name, Ref<Binding> statics);
  void CompileGraphics(const GraphicsPipelineDesc& desc);
  void CompileCompute(const Shader& shader);
  void Publish(VkResult result);

  Ref<Binding> statics_;
  const Signature* signature_;
  TargetFormats targets_;
  bool scissor_test_ = false;
  bool has_vertex_input_ = false;
  VkPipeline handle_ = VK_NULL_HANDLE;
  std::atomic<PipelineStatus> status_ = PipelineStatus::kCompiling;
  // What a compile thread works from.
  std::unique_ptr<const GraphicsPipelineDesc> queued_desc_;
};

}  // namespace prismark::gfx
