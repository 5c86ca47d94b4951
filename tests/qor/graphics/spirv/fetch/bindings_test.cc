/*
 * Checks which images and samplers a translated shader declares, and how translation ends for
 * fetches it cannot carry out. The first test translates assembled text and reads the names and
 * numbers back out of the SPIR-V by reflection. The second looks at the errors kept in each
 * translation, and at whether the translator still returns success.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spirv_cross/spirv_cross.hpp>

#include "sample/shader_assembler/assembler.h"
#include "tests/support/spirv/modules.h"

namespace qor::graphics {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using xenos::ShaderType;

// As "set.binding name".
std::vector<std::string> ReflectImagesAndSamplers(const test::SpirvModule& module) {
  const spirv_cross::Compiler compiler(module.words);
  const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
  std::vector<std::string> found;
  // Images come before samplers here whatever their binding numbers, and the expected lists rely
  // on that order.
  for (const auto* list : {&resources.separate_images, &resources.separate_samplers}) {
    for (const spirv_cross::Resource& resource : *list) {
      found.push_back(fmt::format(
          "{}.{} {}", compiler.get_decoration(resource.id, spv::DecorationDescriptorSet),
          compiler.get_decoration(resource.id, spv::DecorationBinding), resource.name));
    }
  }
  return found;
}

TEST(TextureBindings, AreSharedNamedAndNumberedInOrderOfFirstUse) {
  // The three fetches through tf3 share two samplers, and the 1D and 2D fetches use the 2D views
  // that the 3D fetch already bound. Neither use of tf9 binds anything: one writes just constants,
  // and the other asks for weights alone.
  constexpr const char* kText = R"(
      tfetch3D r1, r0, tf3, MagFilter=linear, MinFilter=linear, MipFilter=point, AnisoFilter=max4to1
      tfetch1D r1, r0, tf3, AnisoFilter=keep
      tfetch2D r1, r0, tf3, AnisoFilter=max16to1
      tfetchCube r1, r0, tf31, MipFilter=basemap, UseComputedLOD=false
      getCompTexLODCube r1, r0, tf31
      tfetch2D r1.01, r0, tf9
      getWeights2D r1, r0, tf9)";
  // The optional features must not change the layout. Samplers are numbered on from the last
  // image, so six images put the first sampler at 6. Pixel shaders use set 3 and vertex shaders
  // set 2.
  for (const bool all_features : {false, true}) {
    const SpirvTranslatorConfig config{.features = SpirvFeatures(all_features)};
    EXPECT_THAT(
        ReflectImagesAndSamplers(test::TranslatePixelShader(config, kText)),
        ElementsAre("3.0 yu_texture3_2d_u", "3.1 yu_texture3_2d_s", "3.2 yu_texture3_3d_u",
                    "3.3 yu_texture3_3d_s", "3.4 yu_texture31_cube_u", "3.5 yu_texture31_cube_s",
                    "3.6 yu_sampler3_llp_a4", "3.7 yu_sampler3_fff_a16", "3.8 yu_sampler31_ffb_a0",
                    "3.9 yu_sampler31_ffl"));
    EXPECT_THAT(
        ReflectImagesAndSamplers(test::TranslateVertexShader(config, "tfetch2D r0, r0, tf0")),
        ElementsAre("2.0 yu_texture0_2d_u", "2.1 yu_texture0_2d_s", "2.2 yu_sampler0_fff_a0"));
  }
}

TEST(TextureBindings, MisusedInstructionsAreReportedAndBindNothing) {
  const std::tuple<ShaderType, const char*, const char*> kCases[] = {
      {ShaderType::kPixel, "getBCF2D r0, r0, tf0", "getBCF is unimplemented"},
      {ShaderType::kPixel, "getCompTexLOD2D r0, r0, tf0, UseRegisterGradients=true",
       "getCompTexLOD used"},
      {ShaderType::kPixel, "getCompTexLOD2D r0, r0, tf0, UseComputedLOD=false",
       "getCompTexLOD used"},
      {ShaderType::kVertex, "getCompTexLOD2D r0, r0, tf0", "getCompTexLOD used"},
      {ShaderType::kVertex, "getGradients r0, r0, tf0", "getGradients used"},
  };
  // One translator serves all the cases, so an error in one must not disturb the next.
  SpirvShaderTranslator translator({.features = SpirvFeatures(true)});
  for (const auto& [type, text, message] : kCases) {
    const auto shader = test::MakeSpirvShader(type, text);
    Shader::Translation& translation = *shader->GetOrCreateTranslation(0);
    // These errors are not fatal: translation succeeds with a valid module, and the message is
    // kept in the translation.
    EXPECT_TRUE(translator.TranslateAnalyzedShader(translation)) << text;
    EXPECT_TRUE(test::IsValidSpirv(translation.translated_words())) << text;
    EXPECT_THAT(translation.errors().at(0).message, testing::StartsWith(message));
    EXPECT_THAT(shader->host_texture_bindings(), IsEmpty());
  }

  std::vector<uint32_t> words = sample::AssembleShader("tfetch2D r0, r0, tf0");
  // The fetch instruction starts at word 3 with its opcode in the lowest bits, so adding 1 changes
  // the opcode alone.
  words[3] += 1;  // Opcode 2.
  SpirvShader unknown(ShaderType::kPixel, 0, words.data(), words.size(), std::endian::little);
  string::StringBuffer listing;
  // A shader built by hand has to be analyzed before TranslateAnalyzedShader may take it.
  unknown.AnalyzeUcode(listing);
  // Unlike the misuses above, an unknown opcode makes the translation fail.
  EXPECT_FALSE(translator.TranslateAnalyzedShader(*unknown.GetOrCreateTranslation(0)));
  EXPECT_EQ(unknown.GetTranslation(0)->errors().at(0).message, "Unknown texture fetch operation");
}

}  // namespace
}  // namespace qor::graphics
