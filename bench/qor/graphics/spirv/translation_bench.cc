/*
 * Measures how fast the translator turns shader microcode into SPIR-V, and how time, module size
 * and heap use grow. The programs are generated as text and assembled, and AnalyzeAndTranslate
 * takes them through analysis and translation. Validating a finished module is the baseline for
 * speed. Each translation gets a new shader but shares the translator, so whatever the translator
 * kept from one to the next would show in the heap.
 */
#include <fmt/format.h>
#include <malloc.h>

#include <string>

#include "bench/support/ratio.h"
#include "sample/shader_assembler/assembler.h"
#include "tests/support/spirv/modules.h"

namespace qor::graphics {
namespace {

// A vertex shader of mixed arithmetic, with a fetch and a predicated instruction in every ten.
std::vector<uint32_t> MakeProgram(int64_t instruction_count) {
  std::string text;
  // Each pass adds ten instructions, so 200 makes 20 passes, and a count below 10 makes an empty
  // program. Fetch constants cycle through 16 slots; float constants use c0 to c15 and c16 to c79.
  for (int64_t i = 0; i < instruction_count / 10; ++i) {
    text += fmt::format(R"(
        vfetch_full r1.xyz1, r0.x, vc{0}, DataFormat=FMT_32_32_32_FLOAT, Stride=3
        dp4 r2.x, r1, c{0};  dp4 r2.y, r1, c{1};  mad r3, r2.xyxy, c{1}, r3;  rsq r4.w, r3.x
        mul r4.xyz, r3, r4.w;  setp_gt r5.x, r4.y;  (p0) add r3, r3, -r4;  max r2, r3, c{0}
        mov oPos, r2)",
                        i % 16, 16 + i % 64);
  }
  return sample::AssembleShader(text);
}

std::vector<uint32_t> AnalyzeAndTranslate(SpirvShaderTranslator& translator,
                                          const std::vector<uint32_t>& program) {
  SpirvShader shader(xenos::ShaderType::kVertex, 0, program.data(), program.size(),
                     std::endian::little);
  string::StringBuffer disassembly;
  shader.AnalyzeUcode(disassembly);
  Shader::Translation& translation = *shader.GetOrCreateTranslation(0);
  translator.TranslateAnalyzedShader(translation);
  // Copies the words out, since the shader that owns the translation ends with this call.
  return {translation.translated_words().begin(), translation.translated_words().end()};
}

void Translate(benchmark::State& state) {
  SpirvShaderTranslator translator(SpirvTranslatorConfig{});
  const std::vector<uint32_t> program = MakeProgram(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(AnalyzeAndTranslate(translator, program));
}
BENCHMARK(Translate)->Arg(200)->Arg(800);

void Validate(benchmark::State& state) {
  SpirvShaderTranslator translator(SpirvTranslatorConfig{});
  // Translated once before the loop, so that only validation is timed.
  const std::vector<uint32_t> module = AnalyzeAndTranslate(translator, MakeProgram(200));
  for (auto _ : state) {
    if (!test::IsValidSpirv(module)) state.SkipWithError("the module is invalid");
  }
}
BENCHMARK(Validate);

// Code that grows linearly gives at most 4, as any part of fixed size is in both modules and pulls
// the ratio down.
double MeasureModuleGrowth() {
  SpirvShaderTranslator translator(SpirvTranslatorConfig{});
  return static_cast<double>(AnalyzeAndTranslate(translator, MakeProgram(800)).size()) /
         static_cast<double>(AnalyzeAndTranslate(translator, MakeProgram(200)).size());
}

double MeasureHeapGrowth() {
  SpirvShaderTranslator translator(SpirvTranslatorConfig{});
  const std::vector<uint32_t> program = MakeProgram(10);
  const auto heap_after = [&](int translations) {
    for (int i = 0; i < translations; ++i) AnalyzeAndTranslate(translator, program);
    // The bytes that malloc has handed out and not got back, so a leak in the translations above
    // raises it.
    return static_cast<double>(mallinfo2().uordblks);
  };
  // The first 100 translations let reused buffers reach their usual size. This needs its own
  // statement, because the operands of a division have no fixed order of evaluation.
  const double warmed_up = heap_after(100);
  return heap_after(10'000) / warmed_up;
}

const bench::Ratio kSpeed("translation against validation", "Translate/200", "Validate", 1);
const bench::Ratio kTimeGrowth("time for 4x the instructions", "Translate/800", "Translate/200", 5);
const bench::Ratio kSizeGrowth("module size for 4x the instructions", MeasureModuleGrowth, 4);
const bench::Ratio kHeapGrowth("heap after 10000 translations", MeasureHeapGrowth, 1.05);

}  // namespace
}  // namespace qor::graphics
