/*
 * Checks what the analysis of microcode finds: the listing, the resources a shader uses, its
 * exports and the export data pending at each control-flow step. AnalyzedShader runs the analysis
 * in its constructor, so a test builds one and then reads its results. For the same reason a
 * LogCapture has to exist before the shader whose messages it should catch. The printing of
 * records is also tested apart from any shader, on records filled in directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/qor/graphics/shader/analyzed_shader.h"
#include "tests/qor/graphics/shader/hand_encoded.h"
#include "tests/support/log_capture.h"

namespace qor::graphics {
namespace {

using test::AnalyzedShader;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using xenos::ShaderType;

// Gives one mask for each control-flow slot, with bit n standing for eMn. Slots that the assembler
// adds itself are included, so the lone instruction mov eM1, r0 gives two entries.
std::vector<int> WrittenBefore(const Shader& shader) {
  std::vector<int> masks;
  for (const auto& info : shader.cf_memexport_info()) masks.push_back(info.written_before);
  return masks;
}

TEST(Analysis, ListsAndMeasuresTheHandEncodedShader) {
  const AnalyzedShader shader(test::kHandEncodedWords);
  EXPECT_EQ(shader.ucode_disassembly(), test::kHandEncodedListing);
  EXPECT_EQ(shader.cf_pair_bound(), 4u);
  EXPECT_THAT(shader.labels(), ElementsAre(3, 5));
  // The highest register named is r39, read by mulsc, which makes 40. The relative write to
  // r[2+aL] does not change this count.
  EXPECT_EQ(shader.register_count(), 40u);
  EXPECT_TRUE(shader.uses_register_dynamic_addressing());
  EXPECT_TRUE(shader.uses_texture_fetch_results());

  const Shader::ConstantRegisterMap& constants = shader.constant_register_map();
  // c[4+aL] could reach any constant, so the whole bitmap is set and the count is the full 256.
  EXPECT_TRUE(constants.float_dynamic_addressing);
  EXPECT_EQ(constants.float_count, 256u);
  EXPECT_THAT(constants.float_bitmap, Each(UINT64_MAX));
  EXPECT_EQ(constants.loop_bitmap, 1u << 3);
  // Each word covers 32 constants: b5 is bit 5 of word 0, and b37 is bit 37 - 32 = 5 of word 1.
  EXPECT_THAT(constants.bool_bitmap, ElementsAre(1 << 5, 1 << 5, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(constants.vertex_fetch_bitmap, ElementsAre(1 << 5, 0, 0));

  ASSERT_EQ(shader.vertex_bindings().size(), 1u);
  const Shader::VertexBinding& binding = shader.vertex_bindings()[0];
  EXPECT_EQ(binding.fetch_constant, 5u);
  EXPECT_EQ(binding.stride_words, 5u);
  ASSERT_EQ(binding.attributes.size(), 2u);
  // The mini fetch takes its index source, stride and rounding from the vfetch_full before it,
  // hence component 1, the y of r0.y, and the stride of 5.
  const ParsedVertexFetchInstruction& mini = binding.attributes[1].fetch_instruction;
  EXPECT_EQ(mini.operands[0].GetComponent(0), 1u);
  EXPECT_EQ(mini.attributes.stride, 5u);
  EXPECT_TRUE(mini.attributes.is_index_rounded);
}

template <typename Record>
std::string Disassembly(const Record& record) {
  string::StringBuffer text;
  record.Disassemble(&text);
  return text.to_string();
}

// Records built by hand, for the texts that the hand-encoded listing does not reach.
TEST(Disassembly, PrintsEachRecordsOptionsInTheListingsWords) {
  using Type = ConditionType;
  using xenos::TextureFilter;
  const InstructionOperand abs_constant{
      .source = OperandSource::kFloatConstant, .index = 7, .is_absolute_value = true};
  const InstructionOperand negated_x{
      .index = 2, .is_negated = true, .component_count = 1, .components = {SwizzleSource::kX}};
  ParsedAluInstruction alu{
      .vector_opcode = ucode::VectorOpcode::kAdd,
      .scalar_opcode = ucode::ScalarOpcode::kAdds,
      .vector_opcode_name = "add",
      .scalar_opcode_name = "adds",
      .vector_result = {.target = ResultTarget::kRegister, .write_mask = 0b1001},
      .scalar_result = {.target = ResultTarget::kRegister,
                        .index = 1,
                        .write_mask = 0b1111,
                        .components = {SwizzleSource::kW, SwizzleSource::kZ, SwizzleSource::kY,
                                       SwizzleSource::kX}},
      .vector_operand_count = 2,
      .vector_operands = {abs_constant, abs_constant},
      .scalar_operand_count = 1,
      .scalar_operands = {negated_x}};
  // Replacing the whole operand also drops the absolute-value flag, so the text has a plain
  // c[3+a0] beside c_abs[7].
  alu.vector_operands[1] = {
      .source = OperandSource::kFloatConstant,
      .index = 3,
      .addressing_mode = InstructionStorageAddressingMode::kAddressRegisterRelative};
  ParsedTextureFetchInstruction tfetch{
      .opcode_name = "tfetch3D",
      .dimension = xenos::FetchOpDimension::k3DOrStacked,
      .result = {.target = ResultTarget::kRegister, .index = 1, .write_mask = 0b1111},
      .operand_count = 2,
      .operands = {InstructionOperand{.index = 2, .component_count = 3},
                   InstructionOperand{.source = OperandSource::kTextureFetchConstant, .index = 4}},
      .attributes = {.fetch_valid_only = false,
                     .unnormalized_coordinates = true,
                     .mag_filter = TextureFilter::kLinear,
                     .min_filter = TextureFilter::kPoint,
                     .mip_filter = TextureFilter::kBaseMap,
                     .aniso_filter = xenos::AnisoFilter::kDisabled,
                     .vol_mag_filter = TextureFilter::kPoint,
                     .vol_min_filter = TextureFilter::kLinear,
                     .use_computed_lod = false,
                     .use_register_lod = true,
                     .use_register_gradients = true,
                     .lod_bias = 0.5f,
                     .offset_x = -1.5f,
                     .offset_y = 0.5f,
                     .offset_z = 1.0f}};
  ParsedTextureFetchInstruction tfetch_1d = tfetch;
  tfetch_1d.opcode_name = "tfetch1D";
  tfetch_1d.dimension = xenos::FetchOpDimension::k1D;
  tfetch_1d.operands[0].component_count = 1;
  // This puts the other attributes back to their defaults. A one-dimensional fetch has no Y or Z
  // offset, so the two values must not reach the text.
  tfetch_1d.attributes = {.offset_y = 1.5f, .offset_z = 2.0f};
  const ParsedTextureFetchInstruction set_gradient{
      .opcode_name = "setGradientH",
      .operand_count = 1,
      .operands = {InstructionOperand{.index = 3, .component_count = 3}}};
  // The text of a mini fetch leaves out the operands, the stride and the rounding, though they are
  // filled in here. Format 9 has no name and is printed as its number.
  const ParsedVertexFetchInstruction mini{
      .opcode_name = "vfetch_mini",
      .is_mini_fetch = true,
      .result = {.target = ResultTarget::kRegister, .index = 3, .write_mask = 0b1111},
      .operand_count = 2,
      .operands = {InstructionOperand{.index = 1, .component_count = 1},
                   InstructionOperand{.source = OperandSource::kVertexFetchConstant, .index = 7}},
      .attributes = {.data_format = xenos::VertexFormat{9}, .stride = 4, .is_index_rounded = true}};

  // The predicate column is six characters wide and stays blank without a predicate. A condition
  // that is not set counts as false, which gives (!p0) and !b3.
  const std::pair<std::string, std::string_view> kCases[] = {
      {Disassembly(ParsedExecInstruction{.opcode_name = "exec", .is_predicate_clean = false}),
       "      exec    // PredicateClean=false\n"},
      {Disassembly(ParsedExecInstruction{
           .opcode_name = "exece", .type = Type::kPredicated, .is_yield = true}),
       "(!p0) exece Yield=true\n"},
      {Disassembly(ParsedLoopStartInstruction{
           .loop_constant_index = 2, .is_repeat = true, .loop_skip_address = 9}),
       "      loop i2, L9, Repeat=true\n"},
      {Disassembly(ParsedCallInstruction{
           {.target_address = 6, .type = Type::kBoolConstant, .bool_constant_index = 3}}),
       "      ccall !b3, L6\n"},
      {Disassembly(ParsedCallInstruction{
           {.target_address = 4, .type = Type::kPredicated, .condition = true}}),
       " (p0) call L4\n"},
      {Disassembly(ParsedJumpInstruction{{.target_address = 7}}), "      jmp L7\n"},
      {Disassembly(ParsedReturnInstruction{}), "      ret\n"},
      {Disassembly(ParsedAllocInstruction{.type = ucode::AllocType::kInterpolatorsOrColors}),
       "      alloc colors\n"},
      {Disassembly(ParsedAllocInstruction{}), "      alloc \n"},
      {Disassembly(alu),
       "         add r0.x__w, c_abs[7], c[3+a0]\n"
       "              +       adds r1.wzyx, -r2.x\n"},
      {Disassembly(tfetch),
       "         tfetch3D r1, r2.xyz, tf4, FetchValidOnly=false, UnnormalizedTextureCoords=true, "
       "MagFilter=linear, MinFilter=point, MipFilter=basemap, AnisoFilter=disabled, "
       "VolMagFilter=point, VolMinFilter=linear, UseComputedLOD=false, UseRegisterLOD=true, "
       "UseRegisterGradients=true, LODBias=0.5, OffsetX=-1.5, OffsetY=0.5, OffsetZ=1\n"},
      {Disassembly(tfetch_1d), "         tfetch1D r1, r2.x, tf4\n"},
      {Disassembly(set_gradient), "         setGradientH r3.xyz\n"},
      {Disassembly(mini), "         vfetch_mini r3, DataFormat=9\n"},
  };
  for (const auto& [text, expected] : kCases) EXPECT_EQ(text, expected);
}

TEST(Analysis, FindsExportsKillsAndPackedConstants) {
  // The empty write mask keeps o9 out of the interpolators, yet its source c7 still counts as a
  // used constant. Packing goes by register number, 7, 64, 200, so c200 gets index 2. The w of
  // oPts has no bit, so xzw gives 0b101.
  const AnalyzedShader vertex("mov o3, c200; mov o9._, c7; mov oPts.xzw, c64");
  EXPECT_EQ(vertex.writes_interpolators(), 1u << 3);
  EXPECT_EQ(vertex.writes_point_size_edge_kill(), 0b101u);
  EXPECT_EQ(vertex.constant_register_map().float_count, 3u);
  EXPECT_EQ(vertex.constant_register_map().GetPackedFloatConstantIndex(200), 2u);
  EXPECT_TRUE(vertex.allows_implicit_early_write());

  test::LogCapture log;
  // Only x carries depth, so oDepth.y does not count as a depth write. The kill counts even though
  // r9._ stores nothing, and r9 is left out of the register count: r1 is the highest in use.
  const AnalyzedShader pixel("mov oC2, r0; mov oDepth.y, r0; kills_gt r9._, r1.x; mov export16, r0",
                             ShaderType::kPixel);
  EXPECT_EQ(pixel.writes_color_targets(), 0b100u);
  EXPECT_FALSE(pixel.writes_depth());
  EXPECT_TRUE(pixel.kills());
  EXPECT_EQ(pixel.register_count(), 2u);
  EXPECT_TRUE(log.Has("ShaderTranslator::ParseAluInstruction: Unsupported write to export 16"));
}

TEST(Analysis, TextureFetchesOfOneConstantShareABindingIndex) {
  // setTexLOD adds no binding. getWeights2D gets an entry of its own but shares index 0 with the
  // first fetch of tf7. The results take only constants or nothing, so no fetched value is used.
  const AnalyzedShader shader(
      "tfetch2D r0.01, r0, tf7; setTexLOD r0.x; tfetch1D r0._, r0, tf2; getWeights2D r0.1, r0, "
      "tf7");
  std::vector<std::pair<int, int>> bindings;
  for (const auto& binding : shader.texture_bindings()) {
    bindings.emplace_back(binding.fetch_constant, binding.binding_index);
  }
  EXPECT_THAT(bindings, ElementsAre(std::pair(7, 0), std::pair(2, 1), std::pair(7, 0)));
  EXPECT_FALSE(shader.uses_texture_fetch_results());
}

TEST(Analysis, FollowsExportDataAlongEveryPath) {
  struct Case {
    const char* text;
    std::vector<int> written_before;
    int before_end;
  };
  // An alloc clears the pending mask: in the first case the second alloc still sees bit 0 of eM0,
  // and the slot after it sees 0. In the jump case the nop cannot be reached and keeps 0, while
  // cexece may end the program with bit 0 pending or go on to the alloc. The call to itself shows
  // that the analysis ends on recursion.
  const Case kCases[] = {
      {"alloc export = 1; mov eM0, r0; alloc position; mov oPos, r0", {0, 0, 1, 0}, 0},
      {"mov eM1, r0", {0, 0}, 2},
      // Data of the last turn is pending at the top of the loop, where the alloc exports it.
      {"loop i0; alloc export = 1; mov eM2, r0; endloop i0", {0, 4, 0, 4, 4, 0}, 4},
      {"loop i0; mov eM0, r0; endloop i0", {0, 1, 1, 1}, 1},
      {"mov eM0, r0; jmp over; nop; over: cexece b0; alloc export = 1", {0, 1, 0, 1, 1, 0}, 1},
      {"self: call self; mov eM3, r0", {8, 8}, 8},
  };
  for (const Case& expected : kCases) {
    const AnalyzedShader shader(expected.text);
    EXPECT_EQ(WrittenBefore(shader), expected.written_before) << expected.text;
    EXPECT_EQ(shader.memexport_data_written_before_end(), expected.before_end) << expected.text;
  }
}

TEST(Analysis, TakesTheStreamConstantOnlyFromAPlainMad) {
  test::LogCapture log;
  // The stream constant is the last operand, c4. A swizzle, a partial mask, saturation, a negation
  // or another opcode rules it out, so the five texts below log one message each.
  EXPECT_THAT(AnalyzedShader("mad eA, r0, c1, c4").memexport_stream_constants(), ElementsAre(4));
  EXPECT_THAT(log.lines(), IsEmpty());
  for (const char* text : {"mad eA, r0, c1, c4.yxzw", "mad eA.xyz, r0, c1, c4",
                           "mad_sat eA, r0, c1, c4", "mad eA, r0, c1, -c4", "mov eA, c4"}) {
    EXPECT_THAT(AnalyzedShader(text).memexport_stream_constants(), IsEmpty()) << text;
  }
  EXPECT_EQ(log.Count("Couldn't extract memexport stream constant index"), 5);
}

TEST(Analysis, InterpolatorInputsLeaveOutTheGeneratedParameter) {
  uint32_t generated = 0;
  // Reading r19 makes 20 registers, so all 16 interpolators are candidates although ps_num_reg is
  // zero. The generated parameter takes bit 3 away: 0xFFFF becomes 0xFFF7.
  const AnalyzedShader plain("mov oC0, r19", ShaderType::kPixel);
  EXPECT_EQ(plain.GetInterpolatorInputMask(reg::SQ_PROGRAM_CNTL{.param_gen = 1},
                                           reg::SQ_CONTEXT_MISC{.param_gen_pos = 3}, generated),
            0xFFF7u);
  EXPECT_EQ(generated, 3u);

  // With relative addressing the count comes from ps_num_reg instead, where 4 means r0 to r4 and
  // so five bits. Position 5 lies past them, so no parameter is generated and no bit is removed.
  const AnalyzedShader relative("add oC0, r1, r[0+aL]", ShaderType::kPixel);
  EXPECT_EQ(relative.GetInterpolatorInputMask(reg::SQ_PROGRAM_CNTL{.ps_num_reg = 4, .param_gen = 1},
                                              reg::SQ_CONTEXT_MISC{.param_gen_pos = 5}, generated),
            0b11111u);
  EXPECT_EQ(generated, Shader::kNoParamGenInterpolator);
}

TEST(Analysis, DamagedMicrocodeIsSkipped) {
  test::LogCapture log;
  EXPECT_EQ(AnalyzedShader(std::span(test::kHandEncodedWords).first(2)).ucode_disassembly(), "");
  // One word of the 30 is missing, so instruction 9, in words 27 to 29, is dropped along with its
  // export to oPos.
  const AnalyzedShader cut(std::span(test::kHandEncodedWords).first(29));
  EXPECT_THAT(cut.ucode_disassembly(), Not(HasSubstr("oPos")));
  EXPECT_TRUE(log.Has("instruction 9 lies outside the microcode"));

  EXPECT_THAT(
      AnalyzedShader("vfetch_full r1, r0.x, vc96").constant_register_map().vertex_fetch_bitmap,
      Each(0u));

  // Words 0 to 2 hold the control flow, so words[3] begins the fetch, with the opcode in its
  // lowest bits. Under an unknown opcode neither r5 nor r6 is counted.
  std::vector<uint32_t> words = sample::AssembleShader("tfetch2D r5, r6, tf1");
  words[3] += 1;  // Opcode 2.
  const AnalyzedShader unknown_fetch(words);
  EXPECT_THAT(unknown_fetch.texture_bindings(), IsEmpty());
  EXPECT_EQ(unknown_fetch.register_count(), 0u);
}

}  // namespace
}  // namespace qor::graphics
