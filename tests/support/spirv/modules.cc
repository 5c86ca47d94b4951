/*
 * Turns guest shader text or GLSL into SPIR-V words that a test can inspect or run. Guest text is
 * assembled, analysed, translated under a modification key and then validated, and the module
 * keeps the shader so that its bindings can still be read later. GLSL goes through glslang and
 * yields words alone. A bad translation fails the test but lets it go on, while bad GLSL is fatal.
 */
#include "tests/support/spirv/modules.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstring>
#include <spirv-tools/libspirv.hpp>
#include <string>

#include "qor/logging/log.h"
#include "sample/shader_assembler/assembler.h"

namespace test {
namespace {

using namespace qor::graphics;

// Takes the version word of a module. Version 1.3 is above 1.0 but below 1.4, so it is checked as
// plain Vulkan 1.1.
spv_target_env GetEnvironment(uint32_t spirv_version) {
  if (spirv_version >= kSpirv1_5) return SPV_ENV_VULKAN_1_2;
  if (spirv_version >= kSpirv1_4) return SPV_ENV_VULKAN_1_1_SPIRV_1_4;
  return spirv_version > kSpirv1_0 ? SPV_ENV_VULKAN_1_1 : SPV_ENV_VULKAN_1_0;
}

SpirvModule Translate(const SpirvTranslatorConfig& config, xenos::ShaderType type,
                      std::string_view text, SpirvModification key) {
  SpirvModule module{.shader = MakeSpirvShader(type, text), .key = key};
  Shader::Translation& translation = *module.shader->GetOrCreateTranslation(key.value);
  // The expectations do not return, so the caller gets a module even after a failure, and its
  // words may then be empty or invalid.
  EXPECT_TRUE(SpirvShaderTranslator(config).TranslateAnalyzedShader(translation)) << text;
  module.words.assign(translation.translated_words().begin(), translation.translated_words().end());
  EXPECT_TRUE(IsValidSpirv(module.words)) << text;
  return module;
}

}  // namespace

testing::AssertionResult IsValidSpirv(std::span<const uint32_t> words) {
  // The version is the second word, so a shorter span has to be turned away before words[1] is
  // read.
  if (words.size() < 2) return testing::AssertionFailure() << "the module is empty";
  spvtools::SpirvTools tools(GetEnvironment(words[1]));
  std::string messages;
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&,
                               const char* message) { messages += message; });
  spvtools::ValidatorOptions options;
  options.SetScalarBlockLayout(true);
  if (tools.Validate(words.data(), words.size(), options)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << messages;
}

std::shared_ptr<SpirvShader> MakeSpirvShader(xenos::ShaderType type, std::string_view text) {
  const std::vector<uint32_t> words = sample::AssembleShader(text);
  auto shader =
      std::make_shared<SpirvShader>(type, 0, words.data(), words.size(), std::endian::little);
  qor::string::StringBuffer disassembly;
  // Translate hands the shader to TranslateAnalyzedShader, so the analysis must come first. Its
  // disassembly text is dropped.
  shader->AnalyzeUcode(disassembly);
  return shader;
}

SpirvModule TranslateVertexShader(const SpirvTranslatorConfig& config, std::string_view text,
                                  SpirvModification::Vertex key) {
  SpirvModification modification;
  modification.vertex = key;
  return Translate(config, xenos::ShaderType::kVertex, text, modification);
}

SpirvModule TranslatePixelShader(const SpirvTranslatorConfig& config, std::string_view text,
                                 SpirvModification::Pixel key) {
  SpirvModification modification;
  modification.pixel = key;
  return Translate(config, xenos::ShaderType::kPixel, text, modification);
}

SpirvModule TranslateDepthOnlyShader(const SpirvTranslatorConfig& config,
                                     SpirvModification::DepthStencilMode mode) {
  const std::vector<uint8_t> bytes =
      SpirvShaderTranslator(config).CreateDepthOnlyFragmentShader(mode);
  // SPIR-V is made of 32-bit words, so 400 bytes become 100 words and the copy fills them exactly.
  SpirvModule module{.words = std::vector<uint32_t>(bytes.size() / sizeof(uint32_t))};
  std::memcpy(module.words.data(), bytes.data(), bytes.size());
  EXPECT_TRUE(IsValidSpirv(module.words));
  return module;
}

SpirvModule CompileTestGlsl(GlslStage stage, std::string_view source) {
  // glslang needs this before the first TShader exists. The static local runs it on the first call
  // and not again.
  [[maybe_unused]] static const bool kInitialized = glslang::InitializeProcess();
  // Indexed by GlslStage, so the order must follow that enum: kFragment is 3 and picks
  // EShLangFragment.
  constexpr EShLanguage kLanguages[] = {EShLangVertex, EShLangTessControl, EShLangGeometry,
                                        EShLangFragment, EShLangCompute};
  const EShLanguage language = kLanguages[static_cast<size_t>(stage)];
  const std::string text = "#version 450\n" + std::string(source);
  // setStrings keeps the pointers it is given, so both locals must live until parse has run.
  const char* const strings = text.c_str();

  glslang::TShader shader(language);
  shader.setStrings(&strings, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
  // Declared after the shader so that it is destroyed first, as glslang requires of a program that
  // links it.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!shader.parse(GetDefaultResources(), 450, false, rules) || !program.link(rules)) {
    qor::FatalError(std::string(shader.getInfoLog()) + program.getInfoLog());
  }
  SpirvModule module;
  glslang::GlslangToSpv(*program.getIntermediate(language), module.words);
  return module;
}

}  // namespace test
