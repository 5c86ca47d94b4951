#pragma once

#include <functional>
#include <string>
#include <vector>

#include "prismark/gfx/pipeline.h"
#include "prismark/gfx/query.h"

namespace prismark::gfx {

enum class Severity : uint8_t { kInfo, kWarning, kError, kValidation };

// Called on whichever thread has something to say; `function` is the reporter.
using MessageCallback =
    std::function<void(Severity severity, std::string_view message, std::string_view function)>;

struct DeviceDesc {
  int32_t adapter = -1;  // Negative: the most capable one.
  bool shader_float16 = false;
  std::vector<std::string> extensions{};  // Further device extensions, all required.
  uint32_t dynamic_heap_bytes = 256 << 20;
  uint32_t compile_threads = 2;
  std::function<void()> on_compile_thread_start{};
  bool debug_names = false;  // Objects' names reach debuggers and validation messages.
  bool validation = false;   // The validation layer, with its synchronisation checks.
  MessageCallback on_message{};
};

// Optional features; each is enabled when the adapter offers it.
struct DeviceFeatures {
  bool wireframe = false;
  bool depth_clamp = false;
  bool depth_bias_clamp = false;
  bool sample_rate_shading = false;
  bool texture_compression_bc = false;
  bool occlusion_queries = false;  // With exact counts.
  bool duration_queries = false;
  bool shader_float16 = false;  // Only when asked for.
  bool debug_names = false;     // Only when asked for.
};

struct DeviceInfo {
  std::string adapter_name;
  uint32_t vendor_id = 0;
  bool is_software = false;
  uint32_t api_version = 0;  // As VK_MAKE_API_VERSION packs it.
  uint32_t max_texture_2d_size = 0;
  uint32_t max_anisotropy = 1;
  uint32_t max_storage_buffer_range = 0;
  uint32_t storage_buffer_alignment = 0;
  uint32_t max_vertex_output_components = 0;
  uint32_t max_fragment_input_components = 0;
  // Uniform blocks are bound as read-only storage buffers, on drivers that would otherwise
  // compile and keep a copy of a shader for each set of values in its uniform buffers
  // (qor::ui::vulkan::ConstantsInStorageBuffers).
  bool constants_in_storage_buffers = false;
  DeviceFeatures features;
};

struct MemoryStats {
  struct Pool {
    uint64_t used_bytes = 0;
    uint64_t page_bytes = 0;
    uint32_t pages = 0;
  };
  Pool device_local;
  Pool host_visible;
  uint64_t objects_created = 0;  // Vulkan objects since the start; constant in steady frames.
};

// Makes every object, on any thread. An invalid or unsupported description gives null and an
// error message. Buffers and textures without initial data start as zeros.
class RenderDevice final : public Object {
 public:
  static Ref<RenderDevice> Create(const DeviceDesc& desc);

  const DeviceInfo& info() const;
  const DeviceFeatures& features() const { return info().features; }
  // Whether a 2D texture of this format can have all of these bind flags.
  bool SupportsFormat(Format format, Bind bind) const;
  MemoryStats GetMemoryStats() const;

  // Submissions are numbered from 1; the next one is the one being recorded.
  uint64_t GetNextSubmission() const;
  uint64_t GetCompletedSubmission() const;

  Ref<Buffer> CreateBuffer(const BufferDesc& desc, std::span<const uint8_t> data = {});
  // A dynamic uniform buffer, to be filled with `Context::WriteBuffer` before each use.
  Ref<Buffer> CreateConstantBuffer(std::string_view name, uint32_t size);
  // `data` holds every level of layer 0, then of layer 1, and so on.
  Ref<Texture> CreateTexture(const TextureDesc& desc, std::span<const TextureData> data = {});
  Ref<Texture> CreateTexture(const TextureDesc& desc, const TextureData& only_level) {
    return CreateTexture(desc, {&only_level, 1});
  }
  Ref<Sampler> CreateSampler(std::string_view name, const SamplerDesc& desc);

  // Null without a message for no words, so the result of `CompileGlsl` can be passed on as it is.
  Ref<Shader> CreateShader(std::string_view name, ShaderStage stage,
                           std::span<const uint32_t> spirv);
  Ref<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& desc);
  Ref<Pipeline> CreateComputePipeline(const ComputePipelineDesc& desc);
  // An empty binding for the pipelines of these shaders (the second may be null).
  Ref<Binding> CreateBinding(std::string_view name, const Shader* first, const Shader* second,
                             std::span<const NamedSampler> samplers);
  // Data from another device or driver is left out.
  Ref<PipelineStateCache> CreatePipelineStateCache(std::string_view name,
                                                   std::span<const uint8_t> data = {});

  Ref<Query> CreateQuery(std::string_view name, QueryType type);
  Ref<Fence> CreateFence(std::string_view name);

 private:
  friend class Context;
  using Object::Object;
};

}  // namespace prismark::gfx
