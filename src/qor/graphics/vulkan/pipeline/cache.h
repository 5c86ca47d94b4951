#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "qor/base/string_buffer.h"
#include "qor/cvar/flag.h"
#include "qor/graphics/vulkan/pipeline/creation.h"
#include "qor/graphics/vulkan/pipeline/creation_threads.h"
#include "qor/graphics/vulkan/pipeline/description.h"
#include "qor/graphics/vulkan/pipeline/geometry_shaders.h"
#include "qor/graphics/vulkan/pipeline/shader.h"
#include "qor/graphics/vulkan/pipeline/storage_writer.h"
#include "qor/graphics/vulkan/pipeline/tessellation_shaders.h"
#include "qor/graphics/vulkan/services/services.h"

QOR_DECLARE_INT32(vulkan_pipeline_creation_threads);

namespace qor::graphics {
class SpirvShaderTranslator;
}

namespace qor::graphics::vulkan {

class VulkanRenderTargetCache;

// Owns the guest's shaders, their translations and the pipelines made of them, and keeps both in
// the storage files so that the next run has them before the game draws.
//
// Command processor's thread only. Creation threads touch nothing but the Pipeline they were given.
class VulkanPipelineCache {
 public:
  using PipelineDescription = vulkan::PipelineDescription;
  using PipelineLayoutProvider = vulkan::PipelineLayoutProvider;

  // Both null when the pipeline could not be made. A placeholder is not to be drawn with.
  struct PipelineAndLayout {
    VkPipeline pipeline = VK_NULL_HANDLE;
    const PipelineLayoutProvider* layout = nullptr;
    DynamicStates dynamic_states;
    bool is_placeholder = false;
  };

  // The render-target cache is initialised.
  VulkanPipelineCache(Services& services, const RegisterFile& register_file,
                      VulkanRenderTargetCache& render_target_cache);
  ~VulkanPipelineCache();

  bool Initialize();
  // The GPU must have finished with the pipelines.
  void Shutdown();

  // Loads the title's stored shaders, creates its stored pipelines and from then on appends to
  // both.
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking);
  void ShutdownShaderStorage() { storage_writer_.reset(); }

  // Returns when every pipeline that the submission asked for exists or has failed.
  void EndSubmission();
  bool IsCreatingPipelines() const { return creation_threads_ && creation_threads_->IsBusy(); }

  // The words are in the guest's byte order. The same words always give the same shader.
  VulkanShader* LoadShader(xenos::ShaderType type, const uint32_t* ucode, uint32_t word_count);
  VulkanShader* LoadShader(xenos::ShaderType type, const uint32_t* ucode, uint32_t word_count,
                           uint64_t ucode_hash);
  void AnalyzeShaderUcode(Shader& shader) { shader.AnalyzeUcode(disassembly_buffer_); }

  // For analysed shaders.
  uint64_t GetCurrentVertexShaderModification(const Shader& shader,
                                              Shader::HostVertexShaderType host_type,
                                              uint32_t interpolator_mask,
                                              bool pixel_shader_uses_param_gen) const;
  uint64_t GetCurrentPixelShaderModification(const Shader& shader, uint32_t interpolator_mask,
                                             uint32_t param_gen_interpolator,
                                             reg::RB_DEPTHCONTROL normalized_depth_control,
                                             uint32_t normalized_color_mask) const;

  // `pixel_shader` may be null. A translation that fails is not tried again.
  bool EnsureShadersTranslated(VulkanTranslation* vertex_shader, VulkanTranslation* pixel_shader);

  // The handle of the draw's pipeline, which is created or queued if need be; null on failure.
  const Pipeline* ConfigurePipeline(VulkanTranslation* vertex_shader,
                                    VulkanTranslation* pixel_shader,
                                    const PrimitiveProcessor::ProcessingResult& primitives,
                                    reg::RB_DEPTHCONTROL normalized_depth_control,
                                    uint32_t normalized_color_mask, RenderPassKey render_pass_key);
  PipelineAndLayout GetPipelineAndLayoutByHandle(const Pipeline* handle) const;

 private:
  using ShaderModule = Unique<VkShaderModule>;

  struct RetiredPipeline {
    uint64_t submission;
    Unique<VkPipeline> pipeline;
  };

  // Set-up and translation: cache.cc.
  bool CreateDepthOnlyShaders();
  void CreatePlaceholderShader();
  bool EnsureTranslated(VulkanTranslation& translation, const char* stage_name);
  bool TranslateAnalyzedShader(VulkanTranslation& translation);

  // Finding and creating pipelines: configuration.cc.
  PipelineEntry* FindOrCreatePipeline(const PipelineDescription& description, uint32_t color_mask);
  bool CreateNow(PipelineEntry& entry);
  bool CreateNew(PipelineEntry& entry, uint32_t color_mask);
  bool CreateInBackground(const PipelineCreationArguments& arguments);
  bool EnsurePipelineCreated(const PipelineCreationArguments& arguments) const;
  void RetirePlaceholders();
  void ProcessDeferredPipelineDestructions(bool force);

  // Gathering what a creation needs: arguments.cc. A text is the reason of a failure.
  std::optional<PipelineCreationArguments> TryGetPipelineCreationArgumentsForDescription(
      PipelineEntry& entry, bool for_placeholder);
  const char* GatherArguments(bool for_placeholder, PipelineCreationArguments& arguments);
  const char* GatherTessellationShaders(PipelineCreationArguments& arguments);
  bool GatherAttachments(PipelineCreationArguments& arguments);
  VkShaderModule GetDepthOnlyShader(const PipelineDescription& description) const;
  VkShaderModule GetGeometryShader(GeometryShaderKey key);
  VulkanShader* FindShader(uint64_t ucode_hash, xenos::ShaderType type) const;

  // The storage files: storage.cc.
  void OpenStorage(const std::filesystem::path& folder, uint32_t title_id);
  // Each returns the size of the file's intact part; 0 when it is to be started again.
  uint64_t LoadStoredShaders(std::span<const uint8_t> file);
  uint64_t LoadStoredPipelines(std::span<const uint8_t> file);
  void TranslateStoredShaders(std::span<const PipelineDescription> descriptions);
  void CreateStoredPipelines(std::span<const PipelineDescription> descriptions);
  void StoreShader(Shader& shader);

  Services& services_;
  const VulkanDevice& device_;
  const RegisterFile& register_file_;
  VulkanRenderTargetCache& render_target_cache_;
  const PipelineHost host_;

  string::StringBuffer disassembly_buffer_;
  std::unique_ptr<SpirvShaderTranslator> translator_;
  std::unordered_map<uint64_t, std::unique_ptr<VulkanShader>> shaders_;

  // For draws without a pixel shader that still need a fragment stage; null when none can.
  ShaderModule interlock_depth_only_shader_;
  ShaderModule float24_truncating_shader_;
  ShaderModule float24_rounding_shader_;
  ShaderModule placeholder_shader_;
  std::optional<TessellationShaders> tessellation_shaders_;
  std::unordered_map<uint32_t, ShaderModule> geometry_shaders_;

  PipelineMap pipelines_;
  PipelineEntry* last_pipeline_ = nullptr;
  // Those that were queued during the current submission.
  std::vector<Pipeline*> with_placeholder_;
  std::deque<RetiredPipeline> retired_pipelines_;
  std::optional<PipelineCreationThreads> creation_threads_;

  // Counts the openings of the storage; a shader that carries this number is in the file.
  uint32_t storage_generation_ = 0;
  std::unique_ptr<StorageWriter> storage_writer_;
};

}  // namespace qor::graphics::vulkan
