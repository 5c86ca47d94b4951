#pragma once

// SPIR-V modules for tests, from guest shader text or from GLSL. Needs no device.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "qor/graphics/spirv/translator.h"

namespace test {

struct SpirvModule {
  std::vector<uint32_t> words;
  // Null unless the module is a translation.
  std::shared_ptr<qor::graphics::SpirvShader> shader;
  qor::graphics::SpirvModification key{};

  bool exists() const { return !words.empty(); }
};

// By the rules of the Vulkan version that goes with the module's own, with scalar block layout.
testing::AssertionResult IsValidSpirv(std::span<const uint32_t> words);

// Assembled and analysed.
std::shared_ptr<qor::graphics::SpirvShader> MakeSpirvShader(qor::graphics::xenos::ShaderType type,
                                                            std::string_view text);

// Each fails the test unless the translation and its module are valid.
SpirvModule TranslateVertexShader(const qor::graphics::SpirvTranslatorConfig& config,
                                  std::string_view text,
                                  qor::graphics::SpirvModification::Vertex key = {});
SpirvModule TranslatePixelShader(const qor::graphics::SpirvTranslatorConfig& config,
                                 std::string_view text,
                                 qor::graphics::SpirvModification::Pixel key = {});
SpirvModule TranslateDepthOnlyShader(const qor::graphics::SpirvTranslatorConfig& config,
                                     qor::graphics::SpirvModification::DepthStencilMode mode = {});

enum class GlslStage { kVertex, kTessellationControl, kGeometry, kFragment, kCompute };

// `source` has no version line. A mistake in it is fatal.
SpirvModule CompileTestGlsl(GlslStage stage, std::string_view source);

}  // namespace test
