/*
 * Prepares what pipelines are built from, and takes it down again. Initialize makes the translator
 * first, because the depth-only shaders are generated by it, and starts the creation threads last,
 * when the shared shaders exist. Guest microcode enters through LoadShader, which keeps one shader
 * per hash; EnsureShadersTranslated then takes a shader's translation through analysis,
 * translation and module creation. Shutdown stops the threads before it releases anything, and
 * drops every pointer into the pipeline map before the map itself.
 */
#include "qor/graphics/vulkan/pipeline/cache.h"

#include <cstring>
#include <string>

#include "qor/base/thread.h"
#include "qor/graphics/shader/storage_file.h"
#include "qor/graphics/spirv/translator.h"
#include "qor/graphics/vulkan/pipeline/modifications.h"
#include "qor/graphics/vulkan/pipeline/shaders.h"
#include "qor/graphics/vulkan/render_target/cache.h"
#include "qor/graphics/vulkan/services/glsl_compiler.h"
#include "qor/logging/log.h"

QOR_DEFINE_INT32(
    vulkan_pipeline_creation_threads, -1, "GPU/Vulkan",
    "Number of pipeline creation threads for Vulkan async pipeline creation (-1 for auto)",
    {.lifecycle = qor::cvar::Lifecycle::kRequiresRestart, .minimum = -1, .maximum = 32});

namespace qor::graphics::vulkan {
namespace {

// Condenses the render-target configuration into the facts that pipeline creation asks about. The
// constructor calls this once for the const host_, so the path and the 2x support must be settled
// before the cache is constructed.
PipelineHost DescribeHost(const Services& services, const RenderTargetConfig& targets) {
  return {.device = services.device.properties(),
          .guest_vertex_stages = services.guest_shader_vertex_stages,
          .interlock = targets.path == RenderTargetCache::Path::kPixelShaderInterlock,
          .float24_depth_converted_in_shader = targets.float24_depth_converted_in_shader,
          .float24_depth_rounding = targets.float24_depth_rounding,
          .msaa_2x_attachments_supported = targets.msaa_2x_attachments_supported,
          .msaa_2x_no_attachments_supported = targets.msaa_2x_no_attachments_supported};
}

}  // namespace

VulkanPipelineCache::VulkanPipelineCache(Services& services, const RegisterFile& register_file,
                                         VulkanRenderTargetCache& render_target_cache)
    : services_(services),
      device_(services.device),
      register_file_(register_file),
      render_target_cache_(render_target_cache),
      host_(DescribeHost(services, render_target_cache.config())) {}

// Shutdown may have run already; it then finds empty members, and clearing them again does
// nothing.
VulkanPipelineCache::~VulkanPipelineCache() { Shutdown(); }

// Fails only when a depth-only shader cannot be made. A missing placeholder shader is tolerated,
// since pipelines can still be created without one.
bool VulkanPipelineCache::Initialize() {
  const RenderTargetConfig& targets = render_target_cache_.config();
  translator_ = std::make_unique<SpirvShaderTranslator>(
      SpirvFeatures(&device_), host_.msaa_2x_attachments_supported,
      host_.msaa_2x_no_attachments_supported, host_.interlock, targets.scale_x, targets.scale_y);
  if (!CreateDepthOnlyShaders()) return false;
  CreatePlaceholderShader();
  tessellation_shaders_.emplace(device_);

  const uint32_t thread_count = GetCreationThreadCount(FLAGS_vulkan_pipeline_creation_threads.Get(),
                                                       thread::logical_processor_count());
  // With a count of zero creation_threads_ stays empty, so CreateInBackground declines and each
  // new pipeline is created on the caller's thread.
  if (thread_count != 0) {
    // Nobody receives a result from a creation thread, so a failure is recorded in the state.
    // HasPipeline is then false for the entry, and the next draw that needs it tries again.
    creation_threads_.emplace(thread_count, [this](const PipelineCreationArguments& arguments) {
      if (!EnsurePipelineCreated(arguments))
        arguments.entry->second.state = Pipeline::State::kFailed;
    });
  }
  return true;
}

// The threads go first, since they read the pipelines and the shaders.
void VulkanPipelineCache::Shutdown() {
  creation_threads_.reset();
  ShutdownShaderStorage();

  ProcessDeferredPipelineDestructions(/*force=*/true);
  // Both this list and last_pipeline_ point into pipelines_, so they are emptied before the
  // entries go. Placeholders not yet retired are destroyed with their entries.
  with_placeholder_.clear();
  last_pipeline_ = nullptr;
  pipelines_.clear();

  interlock_depth_only_shader_.reset();
  float24_truncating_shader_.reset();
  float24_rounding_shader_.reset();
  placeholder_shader_.reset();
  tessellation_shaders_.reset();
  geometry_shaders_.clear();

  shaders_.clear();
  // The shaders that carried earlier numbers are gone, so counting can start again without an old
  // number matching a new one.
  storage_generation_ = 0;
  translator_.reset();
}

bool VulkanPipelineCache::CreateDepthOnlyShaders() {
  using enum SpirvModification::DepthStencilMode;
  const auto create = [this](ShaderModule& module, SpirvModification::DepthStencilMode mode,
                             const char* name) {
    // The translator returns bytes while a module takes 32-bit words, so 400 bytes are passed on
    // as 100 words. The vector has to live until the module is created.
    const std::vector<uint8_t> bytes = translator_->CreateDepthOnlyFragmentShader(mode);
    module = util::CreateShaderModule(device_, {reinterpret_cast<const uint32_t*>(bytes.data()),
                                                bytes.size() / sizeof(uint32_t)});
    if (!module) QOR_GPU_LOG_ERROR("VulkanPipelineCache: Failed to create the {}", name);
    return static_cast<bool>(module);
  };
  // Only the shaders of the active path are made, and the others stay null. Outside the interlock
  // path both float24 variants are required.
  if (host_.interlock) {
    return create(interlock_depth_only_shader_, kNoModifiers,
                  "depth/stencil-only fragment shader for the fragment shader interlock render "
                  "backend implementation");
  }
  return create(float24_truncating_shader_, kFloat24Truncating,
                "float24 truncating depth-only fragment shader") &&
         create(float24_rounding_shader_, kFloat24Rounding,
                "float24 rounding depth-only fragment shader");
}

// A failure is only a warning here. CreateInBackground checks for the null module and declines,
// which makes pipelines with a pixel shader be created before the draw goes on.
void VulkanPipelineCache::CreatePlaceholderShader() {
  std::vector<uint32_t> spirv;
  std::string error;
  if (CompileGlslToSpirv(VK_SHADER_STAGE_FRAGMENT_BIT, shaders::kPlaceholderFrag, spirv, error)) {
    placeholder_shader_ = util::CreateShaderModule(device_, spirv);
  } else {
    QOR_GPU_LOG_WARN("VulkanPipelineCache: Failed to compile placeholder pixel shader: {}", error);
  }
  if (!placeholder_shader_) {
    QOR_GPU_LOG_WARN(
        "VulkanPipelineCache: Failed to create placeholder pixel shader - async placeholder "
        "hot-swap will be unavailable");
  }
}

VulkanShader* VulkanPipelineCache::LoadShader(xenos::ShaderType type, const uint32_t* ucode,
                                              uint32_t word_count) {
  const std::span bytes(reinterpret_cast<const uint8_t*>(ucode), word_count * sizeof(uint32_t));
  return LoadShader(type, ucode, word_count, shader_storage_file::HashUcode(bytes));
}

// The map knows shaders by hash alone: when the hash is present, the type and the words passed in
// are ignored and the earlier shader is returned. The shader is held by pointer, so its address
// stays the same while the map grows, until Shutdown.
VulkanShader* VulkanPipelineCache::LoadShader(xenos::ShaderType type, const uint32_t* ucode,
                                              uint32_t word_count, uint64_t ucode_hash) {
  std::unique_ptr<VulkanShader>& shader = shaders_[ucode_hash];
  if (!shader)
    shader = std::make_unique<VulkanShader>(device_, type, ucode_hash, ucode, word_count);
  return shader.get();
}

// Never adds a shader, unlike LoadShader. The type is compared because the hash does not include
// it, and a shader of the other type counts as not found.
VulkanShader* VulkanPipelineCache::FindShader(uint64_t ucode_hash, xenos::ShaderType type) const {
  const auto found = shaders_.find(ucode_hash);
  return found != shaders_.end() && found->second->type() == type ? found->second.get() : nullptr;
}

uint64_t VulkanPipelineCache::GetCurrentVertexShaderModification(
    const Shader& shader, Shader::HostVertexShaderType host_type, uint32_t interpolator_mask,
    bool pixel_shader_uses_param_gen) const {
  return GetVertexShaderModification(host_, *translator_, register_file_, shader, host_type,
                                     interpolator_mask, pixel_shader_uses_param_gen);
}

uint64_t VulkanPipelineCache::GetCurrentPixelShaderModification(
    const Shader& shader, uint32_t interpolator_mask, uint32_t param_gen_interpolator,
    reg::RB_DEPTHCONTROL normalized_depth_control, uint32_t normalized_color_mask) const {
  return GetPixelShaderModification(host_, *translator_, register_file_, shader, interpolator_mask,
                                    param_gen_interpolator, normalized_depth_control,
                                    normalized_color_mask);
}

// The vertex shader goes first, and if it fails the pixel shader is not attempted.
bool VulkanPipelineCache::EnsureShadersTranslated(VulkanTranslation* vertex_shader,
                                                  VulkanTranslation* pixel_shader) {
  return EnsureTranslated(*vertex_shader, "vertex") &&
         (pixel_shader == nullptr || EnsureTranslated(*pixel_shader, "pixel"));
}

bool VulkanPipelineCache::EnsureTranslated(VulkanTranslation& translation, const char* stage_name) {
  // One that is marked as translated answers from its stored validity, so an invalid one returns
  // false at once, without more work or another log line.
  if (translation.is_translated()) return translation.is_valid();
  AnalyzeShaderUcode(translation.shader());
  if (TranslateAnalyzedShader(translation)) return true;
  QOR_GPU_LOG_ERROR("Failed to translate the {} shader!", stage_name);
  return false;
}

// Success needs the host module as well as the translated code, because pipeline creation takes
// modules.
bool VulkanPipelineCache::TranslateAnalyzedShader(VulkanTranslation& translation) {
  VulkanShader& shader = translation.shader();
  if (!translator_->TranslateAnalyzedShader(translation)) {
    QOR_GPU_LOG_ERROR("Shader {:016X} translation failed; marking as ignored",
                      shader.ucode_data_hash());
    return false;
  }
  return translation.GetOrCreateShaderModule() != VK_NULL_HANDLE;
}

}  // namespace qor::graphics::vulkan
