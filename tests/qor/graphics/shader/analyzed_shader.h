#pragma once

#include <span>
#include <string_view>

#include "qor/graphics/shader/shader.h"
#include "sample/shader_assembler/assembler.h"

namespace test {

// A shader that is analysed as it is made, from words in host order or from assembly text.
class AnalyzedShader : public qor::graphics::Shader {
 public:
  using Type = qor::graphics::xenos::ShaderType;
  static constexpr uint64_t kHash = 0x1234;

  explicit AnalyzedShader(std::span<const uint32_t> words, Type type = Type::kVertex)
      : Shader(type, kHash, words.data(), words.size(), std::endian::little) {
    qor::string::StringBuffer scratch;
    AnalyzeUcode(scratch);
  }
  explicit AnalyzedShader(std::string_view text, Type type = Type::kVertex)
      : AnalyzedShader(sample::AssembleShader(text), type) {}
};

}  // namespace test
