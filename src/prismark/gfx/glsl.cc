/*
 * Turns GLSL text into SPIR-V words with glslang by parsing one stage, linking it alone as a
 * program and translating the result. A failed parse or link logs the message and ends with an
 * empty vector. The library's process-wide setup happens once, on the first call.
 */
#include "prismark/gfx/glsl.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>
#include <string>

#include "qor/logging/log.h"

namespace prismark {
namespace {

EShLanguage LanguageOf(GlslStage stage) {
  if (stage == GlslStage::Vertex) return EShLangVertex;
  return stage == GlslStage::Compute ? EShLangCompute : EShLangFragment;
}

}  // namespace

std::vector<uint32_t> CompileGlsl(GlslStage stage, std::string_view source, const char* name) {
  static std::once_flag initialized;
  // Threads that arrive during the setup wait here until it is finished.
  std::call_once(initialized, glslang::InitializeProcess);

  const EShLanguage language = LanguageOf(stage);
  // A view need not end in a zero byte, but glslang is given a C string here. The shader keeps the
  // pointer, so the copy must outlive the parse.
  const std::string text(source);
  const char* const strings = text.c_str();
  glslang::TShader shader(language);
  shader.setStrings(&strings, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);

  constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
  glslang::TShader::ForbidIncluder includer;
  if (!shader.parse(GetDefaultResources(), 450, ENoProfile, /*forceDefaultVersionAndProfile=*/false,
                    /*forwardCompatible=*/false, kMessages, includer)) {
    QOR_LOG_ERROR("[prismark] GLSL {}: {}", name, shader.getInfoLog());
    return {};
  }
  // Declared after `shader` so that it is destroyed first, as glslang requires of a program and
  // its shaders.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(kMessages)) {
    QOR_LOG_ERROR("[prismark] GLSL {} (link): {}", name, program.getInfoLog());
    return {};
  }
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words);
  return words;
}

}  // namespace prismark
