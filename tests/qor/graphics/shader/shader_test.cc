// The shader object, its dumps and the translator's walk.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "qor/cvar/flag.h"
#include "qor/graphics/shader/interpreter.h"
#include "qor/graphics/shader/sampler_info.h"
#include "qor/graphics/shader/translator.h"
#include "tests/qor/graphics/shader/analyzed_shader.h"
#include "tests/qor/graphics/shader/hand_encoded.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"

// Stands in for the plug-in's registration.
QOR_DEFINE_STRING(dump_shaders, "", "GPU", "The folder that shaders are dumped to");

namespace qor::graphics {
namespace {

using test::AnalyzedShader;
using testing::ElementsAre;
using xenos::ShaderType;

// Its binary is the list of the steps that it was taken through. A jump is a harmless error.
class RecordingTranslator : public ShaderTranslator {
 private:
  // Assigning rather than appending drops the steps of an earlier run, so one translator can be
  // used again.
  void StartTranslation() override { steps_ = fmt::format("registers {};", register_count()); }
  void ProcessLabel(uint32_t index) override { Note("label", index); }
  void ProcessExecInstructionBegin(const ParsedExecInstruction& exec) override {
    Note(exec.opcode_name, exec.dword_index);
  }
  // The error is not fatal, so the walk goes on. The jump leaves no step in the text, only an
  // entry in the translation's errors.
  void ProcessJumpInstruction(const ParsedJumpInstruction&) override {
    EmitTranslationError("jumped", /*is_fatal=*/false);
  }
  void ProcessAllocInstruction(const ParsedAllocInstruction&, uint8_t pending) override {
    Note("alloc", pending);
  }
  void ProcessVertexFetchInstruction(const ParsedVertexFetchInstruction& fetch) override {
    // Operand 1 is the fetch constant. A mini fetch has it from the full fetch before it.
    Note(fetch.opcode_name, fetch.operands[1].index);
  }
  void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t pending) override {
    Note(alu.vector_opcode_name, pending);
  }
  std::vector<uint8_t> CompleteTranslation() override { return {steps_.begin(), steps_.end()}; }

  void Note(const char* step, uint32_t value) { steps_ += fmt::format(" {} {};", step, value); }

  std::string steps_;
};

TEST(Shader, KeepsGuestWordsInHostOrderAndOneTranslationAKey) {
  const uint32_t guest_word = 0x01020304;
  // The word is declared big-endian, so a little-endian host swaps its bytes to 0x04030201.
  Shader shader(ShaderType::kVertex, 0, &guest_word, 1, std::endian::big);
  EXPECT_THAT(shader.ucode_data(), ElementsAre(0x04030201));

  bool is_new = false;
  Shader::Translation* translation = shader.GetOrCreateTranslation(7, &is_new);
  EXPECT_TRUE(is_new);
  EXPECT_EQ(shader.GetOrCreateTranslation(7, &is_new), translation);
  EXPECT_FALSE(is_new);
  shader.DestroyTranslation(7);
  EXPECT_EQ(shader.GetTranslation(7), nullptr);
}

TEST(Shader, DumpsMicrocodeAndValidTranslations) {
  const test::TempDir folder;
  // The flag has to be set before the shader is made, since the dump is written during the
  // analysis in its constructor. The folder "new" does not exist yet and is created by the dump.
  const test::ScopedFlag flag("dump_shaders", (folder / "new").string());
  AnalyzedShader shader("mov oC0, r0", ShaderType::kPixel);
  EXPECT_EQ(folder.Read("new/shader_0000000000001234.ucode.frag"), shader.ucode_disassembly());
  EXPECT_EQ(folder.Read("new/shader_0000000000001234.ucode.bin.frag").substr(0, 2), "\x01\x10");

  Shader::Translation& translation = *shader.GetOrCreateTranslation(0xAB);
  // Without a finished translation there is nothing to dump, and the paths come back empty.
  EXPECT_EQ(translation.Dump(folder.path(), "p"), Shader::DumpPaths());
  ASSERT_TRUE(RecordingTranslator().TranslateAnalyzedShader(translation));
  translation.set_host_text("text");
  translation.Dump(folder.path(), "p");
  EXPECT_EQ(folder.Read("shader_0000000000001234_00000000000000AB.p.bin.frag"),
            translation.GetTranslatedBinaryString());
  EXPECT_EQ(folder.Read("shader_0000000000001234_00000000000000AB.p.frag"), "text");

  // A folder cannot be created below a plain file, so this dump fails. The analysis has to finish
  // all the same.
  const test::ScopedFlag blocked("dump_shaders", (folder.Write("file", "") / "below").string());
  EXPECT_TRUE(AnalyzedShader("nop").is_analyzed());
}

TEST(ShaderTranslator, WalksInOrderWithThePendingExportData) {
  // The relative write to r[0+aL] raises the translator's register count to all 64. Each step gets
  // the mask of export data written before it: add sees 0, mul sees 1 for eM0, and the alloc sees
  // 1 + 4 = 5 for eM0 and eM2. The alloc clears the mask, so min sees 0 again.
  AnalyzedShader shader(
      "vfetch_full r[0+aL], r0.x, vc9; jmp next; next: vfetch_mini r1; add eM0, r0, r0;"
      "mul eM2, r0, r0; alloc position; min oPos, r0, r0");
  Shader::Translation& translation = *shader.GetOrCreateTranslation(0);
  RecordingTranslator translator;
  // The second run on the same objects must give the same text and again one error, so neither
  // steps nor errors may pile up.
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(translator.TranslateAnalyzedShader(translation));
    EXPECT_EQ(translation.GetTranslatedBinaryString(),
              "registers 64; exec 0; vfetch_full 9; label 2; exec 2; vfetch_mini 9; add 0; mul 1; "
              "alloc 5; exece 4; min 0;");
    EXPECT_EQ(translation.errors().size(), 1u);
  }
}

TEST(ShaderTranslator, RefusesUnanalysedAndTruncatedShaders) {
  test::LogCapture log;
  Shader unanalysed(ShaderType::kVertex, 0, nullptr, 0);
  EXPECT_FALSE(
      RecordingTranslator().TranslateAnalyzedShader(*unanalysed.GetOrCreateTranslation(0)));
  // A shader refused for lack of analysis is not marked as translated, unlike the truncated one
  // below, where the translation ran and failed.
  EXPECT_FALSE(unanalysed.GetTranslation(0)->is_translated());
  EXPECT_TRUE(log.Has("AnalyzeUcode must be done on the shader before translation"));

  AnalyzedShader cut(std::span(test::kHandEncodedWords).first(29));
  EXPECT_FALSE(RecordingTranslator().TranslateAnalyzedShader(*cut.GetOrCreateTranslation(0)));
  // This tells only that a translation was carried out. Its success is in the return value above,
  // which is false here.
  EXPECT_TRUE(cut.GetTranslation(0)->is_translated());
  EXPECT_TRUE(log.Has("Shader translation fatal error: "));
}

// What this finds shows as a crash, a hang or a sanitizer's report.
TEST(Shader, SurvivesRandomDamage) {
  // A fixed seed makes the damage the same on each run, so a failing round can be repeated.
  std::mt19937 random(1);
  const auto registers = std::make_unique<RegisterFile>();
  const std::vector<uint8_t> memory(256, 0x7F);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint32_t> words(std::begin(test::kHandEncodedWords),
                                std::end(test::kHandEncodedWords));
    // The round number is the number of bit flips, so the damage grows from none to 299. The cut
    // afterwards removes up to seven words and can split an instruction.
    for (int flip = 0; flip < round; ++flip) words[random() % words.size()] ^= 1u << random() % 32;
    words.resize(words.size() - random() % 8);
    AnalyzedShader shader(words, static_cast<ShaderType>(round % 2));
    // The result is ignored because damaged code may fail to translate. The check below asks only
    // that the attempt was completed.
    RecordingTranslator().TranslateAnalyzedShader(*shader.GetOrCreateTranslation(0));
    EXPECT_TRUE(shader.GetTranslation(0)->is_translated());

    // Random registers also give random loop, bool and fetch constants, so Execute has to stop by
    // itself and keep its reads inside the 256 bytes of memory.
    std::ranges::generate(registers->values, std::ref(random));
    ShaderInterpreter interpreter(*registers, memory);
    interpreter.SetShader(shader);
    interpreter.Execute();
  }
}

TEST(SamplerInfo, TakesFromTheConstantWhatTheInstructionLeavesOpen) {
  // The constant asks for 1 in both the magnification and minification filters, but the
  // instruction's MagFilter=point wins for the first, which gives 0. Its MipFilter=basemap gives
  // the 2 after that. The ten-bit field 0x3F0 is -16 when read as signed, and -16 / 32 is the
  // expected -0.5. The levels 2 and 9 come through unchanged.
  const uint32_t words[6] = {2u << 10 | 6u << 16,
                             0,
                             0,
                             1u << 19 | 1u << 21 | 3u << 25,
                             2u << 2 | 9u << 6 | 0x3F0u << 12,
                             1};
  const AnalyzedShader shader("tfetch2D r0, r0, tf0, MagFilter=point, MipFilter=basemap");
  SamplerInfo info;
  SamplerInfo::Prepare(FromWords<xenos::yu_gpu_texture_fetch_t>(words),
                       shader.texture_bindings()[0].fetch_instruction, &info);
  EXPECT_THAT(ToWords(info),
              ElementsAre(1, 0, 2, 2, 0, 6, 3, 1, std::bit_cast<uint32_t>(-0.5f), 2, 9));
  SamplerInfo other = info;
  // Changing one field, the last level from 9 to 8, has to change the hash, or two different
  // samplers would look alike.
  other.mip_max_level = 8;
  EXPECT_NE(info.hash(), other.hash());
}

}  // namespace
}  // namespace qor::graphics
