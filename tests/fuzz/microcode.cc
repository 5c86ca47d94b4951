// Guest shader microcode: analysed, disassembled and translated to SPIR-V as the renderers do
// with every shader that the game loads. The first byte picks the stage.
#include <cstring>
#include <memory>
#include <vector>

#include "qor/graphics/spirv/translator.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace qor::graphics;

// Longer shaders than the guest allows add nothing but time.
constexpr size_t kMostWords = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint32_t> words(std::min((size - 1) / 4, kMostWords));
  if (!words.empty()) std::memcpy(words.data(), data + 1, 4 * words.size());
  const auto type = data[0] & 1 ? xenos::ShaderType::kPixel : xenos::ShaderType::kVertex;
  auto shader =
      std::make_shared<SpirvShader>(type, 0, words.data(), words.size(), std::endian::little);
  qor::string::StringBuffer disassembly;
  shader->AnalyzeUcode(disassembly);
  SpirvModification modification;
  Shader::Translation& translation = *shader->GetOrCreateTranslation(modification.value);
  SpirvShaderTranslator(SpirvTranslatorConfig{}).TranslateAnalyzedShader(translation);
  return 0;
}
