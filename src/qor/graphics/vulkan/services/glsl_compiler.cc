/*
 * Compiles GLSL for one shader stage to SPIR-V with glslang, in the order parse, link, then
 * generation from the linked intermediate. Each step that fails returns false through one helper,
 * which puts the reason and any glslang log into `error`.
 */
#include "qor/graphics/vulkan/services/glsl_compiler.h"

#include <fmt/format.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>
#include <optional>

namespace qor::graphics::vulkan {
namespace {

constexpr int kGlslVersion = 450;
constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);

constexpr std::pair<VkShaderStageFlagBits, EShLanguage> kLanguages[] = {
    {VK_SHADER_STAGE_VERTEX_BIT, EShLangVertex},
    {VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, EShLangTessControl},
    {VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, EShLangTessEvaluation},
    {VK_SHADER_STAGE_GEOMETRY_BIT, EShLangGeometry},
    {VK_SHADER_STAGE_FRAGMENT_BIT, EShLangFragment},
    {VK_SHADER_STAGE_COMPUTE_BIT, EShLangCompute},
};

std::optional<EShLanguage> LanguageOf(VkShaderStageFlagBits stage) {
  for (const auto& [known_stage, language] : kLanguages) {
    if (known_stage == stage) return language;
  }
  return {};
}

// Targets Vulkan 1.0 and SPIR-V 1.0. The includer refuses every #include, so the source has to be
// complete.
bool Parse(glslang::TShader& shader, std::string_view source) {
  const char* const text = source.data();
  const int length = static_cast<int>(source.size());
  // The length is passed along because a string_view need not end in a null character.
  shader.setStringsWithLengths(&text, &length, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, shader.getStage(), glslang::EShClientVulkan,
                     kGlslVersion);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  glslang::TShader::ForbidIncluder includer;
  return shader.parse(GetDefaultResources(), kGlslVersion, ENoProfile,
                      /*forceDefaultVersionAndProfile=*/false, /*forwardCompatible=*/false,
                      kMessages, includer);
}

}  // namespace

bool CompileGlslToSpirv(VkShaderStageFlagBits stage, std::string_view source,
                        std::vector<uint32_t>& spirv, std::string& error) {
  // Returns false so that callers can return its result directly, as the last line does after
  // `||`.
  const auto fail = [&](std::string_view what, std::string_view log = {}) {
    error = log.empty() ? std::string(what) : fmt::format("{}: {}", what, log);
    return false;
  };
  const std::optional<EShLanguage> language = LanguageOf(stage);
  if (!language) {
    return fail(
        fmt::format("Unsupported Vulkan shader stage mask {}", static_cast<uint32_t>(stage)));
  }
  // glslang needs its process-wide setup once before any shader is made, and call_once makes other
  // threads wait until it is done.
  static std::once_flag glslang_initialize_once;
  std::call_once(glslang_initialize_once, glslang::InitializeProcess);

  glslang::TShader shader(*language);
  if (!Parse(shader, source)) return fail("glslang shader parse failed", shader.getInfoLog());
  // Declared after the shader so that it is destroyed first, since the program keeps a pointer to
  // the shader.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(kMessages)) return fail("glslang program link failed", program.getInfoLog());
  const glslang::TIntermediate* intermediate = program.getIntermediate(*language);
  if (!intermediate) return fail("glslang produced no stage intermediate");
  // Reached only after a successful link, so earlier failures leave the caller's vector as it was.
  // Clearing it makes the emptiness check below speak of this compilation.
  spirv.clear();
  glslang::GlslangToSpv(*intermediate, spirv);
  return !spirv.empty() || fail("glslang produced empty SPIR-V");
}

}  // namespace qor::graphics::vulkan
