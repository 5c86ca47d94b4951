// Translations judged without a device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <spirv_cross/spirv_cross.hpp>
#include <thread>

#include "qor/graphics/guest/words.h"
#include "qor/graphics/spirv/system_constants.h"
#include "sample/shader_assembler/assembler.h"
#include "tests/support/spirv/modules.h"

namespace qor::graphics {
namespace {

using testing::ElementsAre;
using Type = Shader::HostVertexShaderType;
using Mode = SpirvModification::DepthStencilMode;

// Loops, a conditional end, dead code, relative addressing, fetches and every kind of export.
constexpr std::string_view kBusyVertexShader = R"(
    vfetch_full r1, r0.x, vc3, DataFormat=FMT_16_16_16_16, Stride=2
    tfetch2D r2, r1.xy, tf1, UseComputedLOD=false
    loop i0
      add r[2+aL], r1, c[4+aL]
      setp_gt r3.x, r2.x
    (p0) endloop i0
    cexece b7
      mov oPos, r2
    jmp exports
    exec
      mov r1, r3
    exports:
    alloc export = 1
    mad eA, r0.x, c1, c0
    mov eM0, r1
    mov oPos, r1;  mov o3.xy01, r2;  mov oPts.xz, r3)";
// Has two ends: with b0 set the program stops after writing c0 to the position, otherwise it goes
// on to the second exec and writes r0, so the translator has to finish the stage correctly from
// either place.
constexpr std::string_view kConditionalEnd = "cexece b0; mov oPos, c0; exece; mov oPos, r0";
constexpr std::string_view kKillingPixelShader = R"(
    tfetch3D r1, r0.xyz, tf2
    kill_gt r2, r1, c0
    mov oC0, r1;  (p0) mov oC2, r0)";
// The kill comes after the memory export, so the export has to be kept ahead of the discard, and a
// color is still written afterwards.
constexpr std::string_view kExportingPixelShader = R"(
    alloc export = 1
    mad eA, r0.x, c1, c0
    mov eM1, r1
    kills_gt r2.x, r1.x
    mov oC0, r1)";

// Every SPIR-V version and memory layout, with the features all on, all off, and as the native
// renderer has them, and constants in uniform and in storage buffers.
std::vector<SpirvTranslatorConfig> MakeConfigs() {
  // SpirvFeatures(all) sets every feature first and the version and range are stored after it. In
  // the other order the constructor's values would replace them.
  const auto make = [](bool all, uint32_t version, uint32_t range) {
    SpirvTranslatorConfig config{.features = SpirvFeatures(all)};
    config.features.spirv_version = version;
    config.features.max_storage_buffer_range = range;
    return config;
  };
  // Later lines pick configurations by position, so a new entry belongs at the end of this list.
  // The ranges lie on or just under a power of two: 0x20000000 is 512 MiB, 0x1FFFFFFF is one byte
  // less, and 0x08000000 is 128 MiB.
  std::vector configs{make(false, kSpirv1_0, 0x0FFFFFFF), make(true, kSpirv1_0, 0x20000000),
                      make(true, kSpirv1_3, 0x1FFFFFFF),  make(true, kSpirv1_4, 0x08000000),
                      make(true, kSpirv1_5, UINT32_MAX),  make(false, kSpirv1_5, 0x08000000)};
  configs[2].native_2x_msaa_with_attachments = configs[2].native_2x_msaa_no_attachments = true;
  configs[3].draw_resolution_scale_x = 3;
  configs[3].draw_resolution_scale_x_float = 3.0f;
  configs[5].features.full_draw_index_uint32 = true;
  configs[5].draw_resolution_scale_y_float = 1.5f;
  // The braces copy the two configurations into a list of their own. Iterating over references
  // into the vector would not work, as push_back may move its elements. The result has eight
  // entries, the last two being entries 0 and 4 with constants in storage buffers.
  for (const SpirvTranslatorConfig& config : {configs[0], configs[4]}) {
    configs.push_back(config);
    configs.back().features.constants_in_storage_buffers = true;
  }
  return configs;
}

// Crosses eight configurations with ten stage types and two shaders, 160 translations in all. The
// plain key goes with the shader that ends early, the full key with the busy one.
TEST(SpirvModule, EveryVertexStageValidates) {
  for (const SpirvTranslatorConfig& config : MakeConfigs()) {
    // The numbers are cast straight to Type and leave out 7, so a new stage type is covered only
    // once its number is added here.
    for (const uint32_t type : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) {
      SCOPED_TRACE(fmt::format("version {:X}, type {}", config.features.spirv_version, type));
      const SpirvModification::Vertex plain{.host_vertex_shader_type = Type{type}};
      SpirvModification::Vertex full = plain;
      // Bits 1 and 3 ask for o1 and o3, while the busy shader writes only o3. The module must
      // therefore also be valid with an interpolator that is declared but not written by the guest
      // code.
      full.interpolator_mask = 0b1010;
      full.output_point_parameters = full.vertex_kill_and = 1;
      // The busy shader writes r[2+aL], whose register is known only at run time, so the key has
      // to say how many registers can be addressed that way.
      full.dynamic_addressable_register_count = 8;
      full.user_clip_plane_count = 3;
      // Odd types cull by the planes and even types clip, which covers the two paths without
      // doubling the number of translations.
      full.user_clip_plane_cull = type % 2;
      full.point_clip_plane_mode = 3;
      full.tessellation_mode = xenos::TessellationMode::kContinuous;
      test::TranslateVertexShader(config, kBusyVertexShader, full);
      test::TranslateVertexShader(config, kConditionalEnd, plain);
    }
  }
}

// Each configuration goes through five rounds of one depth-only shader and four pixel shaders. The
// configuration is taken by value because every round changes its interlock setting.
TEST(SpirvModule, EveryFragmentStageValidates) {
  for (SpirvTranslatorConfig config : MakeConfigs()) {
    // The fifth round is the interlock, which has no depth modes.
    for (uint32_t round = 0; round < 5; ++round) {
      SCOPED_TRACE(fmt::format("version {:X}, round {}", config.features.spirv_version, round));
      config.edram_fragment_shader_interlock = round == 4;
      // Rounds 0 to 3 step through the four modes, and round 4 wraps to mode 0, so the interlock
      // round passes a key without a depth mode.
      const Mode mode{round % 4};
      test::TranslateDepthOnlyShader(config, mode);
      for (const std::string_view text :
           {kKillingPixelShader, kExportingPixelShader, std::string_view("mov oC0, r1"),
            std::string_view("mov oDepth.x, r1; mov oC1, r0")}) {
        // The generated parameter goes to interpolator 1, the gap between bits 0 and 2 of the
        // mask, so it does not replace an interpolated input. The centroid mask is a subset of the
        // interpolator mask, and the point flag alternates with the round.
        test::TranslatePixelShader(config, text,
                                   SpirvModification::Pixel{.interpolator_mask = 0b101,
                                                            .centroid_interpolator_mask = 0b100,
                                                            .param_gen_enable = 1,
                                                            .param_gen_interpolator = 1,
                                                            .param_gen_point = round % 2,
                                                            .depth_stencil_mode = mode});
      }
    }
  }
}

// Pins the numeric value of the keys. Reordering or resizing a bit-field would still compile and
// translate, but it would give the same key another meaning wherever the number is kept.
TEST(SpirvModule, KeysKeepTheirStoredBits) {
  SpirvModification key;
  // Fields fill the word from bit 0 upwards: the mask in bits 0 to 15, the point flag in 16, the
  // register count 0x81 in 17 to 24, the plane count 5 in 25 to 27, the stage type in 32 to 35 and
  // the tessellation mode above it. Values with their top and bottom bits set show up a field that
  // has become too narrow.
  key.vertex = SpirvModification::Vertex{
      0x8001, 1, 0x81, 5, 0, 1, 2, Type::kRectangleListAsQuads, xenos::TessellationMode::kAdaptive};
  EXPECT_EQ(key.value, 0x2A'AB03'8001u);
  // The vertex and pixel views share this word, so it is cleared to keep bits of the vertex key
  // out of the pixel check.
  key.value = 0;
  key.pixel = SpirvModification::Pixel{0x8001, 0x4002, 0x81, 1, 9, 0, Mode::kFloat24Rounding, 1};
  EXPECT_EQ(key.value, 0x2'D381'4002'8001u);

  const SpirvShaderTranslator translator(SpirvFeatures(), false, false, false);
  // Only the low eight bits of 0x103 fit the register count, leaving 3. In a vertex key that is 3
  // << 17 = 0x60000, with stage type 9 from bit 32; in a pixel key the count itself starts at bit
  // 32, hence 0x3'0000'0000.
  EXPECT_EQ(translator.GetDefaultVertexShaderModification(0x103, Type::kPointListAsQuads),
            0x9'0006'0000u);
  EXPECT_EQ(translator.GetDefaultPixelShaderModification(0x103), 0x3'0000'0000u);
}

// Reads the module back with SPIRV-Cross and compares names, sets, bindings and member offsets
// with what the host side uses. The interlock is switched on so that the EDRAM buffer is among the
// resources.
TEST(SpirvModule, ResourcesAreWhereRenderersBindThem) {
  const SpirvTranslatorConfig config{.edram_fragment_shader_interlock = true};
  const spirv_cross::Compiler module(test::TranslatePixelShader(config, kKillingPixelShader).words);
  const spirv_cross::ShaderResources resources = module.get_shader_resources();
  // A map keyed by name makes the comparison independent of the order in which reflection lists
  // the resources.
  std::map<std::string, std::pair<uint32_t, uint32_t>> bindings;
  for (const auto* list : {&resources.uniform_buffers, &resources.storage_buffers,
                           &resources.separate_images, &resources.separate_samplers}) {
    for (const spirv_cross::Resource& resource : *list) {
      bindings[module.get_name(resource.id)] = {
          module.get_decoration(resource.id, spv::DecorationDescriptorSet),
          module.get_decoration(resource.id, spv::DecorationBinding)};
    }
  }
  // One tfetch3D yields four images, 2D and 3D with a _u and an _s variant each, at bindings 0 to
  // 3 of set 3. The sampler follows the images at 4, so its binding depends on how many images the
  // shader uses.
  EXPECT_EQ(bindings, (decltype(bindings){{"yu_shared_memory", {0, 0}},
                                          {"yu_edram", {0, 1}},
                                          {"yu_uniform_system_constants", {1, 0}},
                                          {"yu_uniform_float_constants", {1, 2}},
                                          {"yu_uniform_bool_loop_constants", {1, 3}},
                                          {"yu_uniform_fetch_constants", {1, 4}},
                                          {"yu_texture2_2d_u", {3, 0}},
                                          {"yu_texture2_2d_s", {3, 1}},
                                          {"yu_texture2_3d_u", {3, 2}},
                                          {"yu_texture2_3d_s", {3, 3}},
                                          {"yu_sampler2_fff", {3, 4}}}));

  // For a buffer block, SPIRV-Cross gives the name of the block type here, while get_name above
  // gives that of the variable. The assertion stops the test before the members of a different
  // block would be compared.
  const spirv_cross::Resource& system = resources.uniform_buffers.front();
  ASSERT_EQ(system.name, "YuSystemConstants");
  const spirv_cross::SPIRType& block = module.get_type(system.base_type_id);
  std::vector<std::pair<std::string, uint32_t>> members;
  for (uint32_t i = 0; i < block.member_types.size(); ++i) {
    members.emplace_back(module.get_member_name(system.base_type_id, i),
                         module.type_struct_member_offset(block, i));
  }
  // The renderers fill the host record, so its layout is the one that counts.
#define VN_MEMBER(name) std::pair<std::string, uint32_t>(#name, offsetof(YuSystemConstants, name))
  // The list follows the member order of the SPIR-V block, which is not the order of offsets:
  // entries 8 and 9, vertex_index_min and vertex_index_max, lie at 496 and 500. A member added to
  // the host record needs an entry here at its place in the block.
  EXPECT_THAT(
      members,
      ElementsAre(
          VN_MEMBER(flags), VN_MEMBER(vertex_index_load_address), VN_MEMBER(vertex_index_endian),
          VN_MEMBER(line_loop_closing_index), VN_MEMBER(vertex_base_index),
          VN_MEMBER(vertex_index_reset), VN_MEMBER(compute_memexport_vertex_count),
          VN_MEMBER(user_clip_planes), VN_MEMBER(vertex_index_min), VN_MEMBER(vertex_index_max),
          VN_MEMBER(ndc_scale), VN_MEMBER(point_vertex_diameter_min), VN_MEMBER(ndc_offset),
          VN_MEMBER(point_vertex_diameter_max), VN_MEMBER(point_constant_diameter),
          VN_MEMBER(point_screen_diameter_to_ndc_radius), VN_MEMBER(textures_resolution_scaled),
          VN_MEMBER(texture_swizzled_signs), VN_MEMBER(texture_swizzles),
          VN_MEMBER(alpha_test_reference), VN_MEMBER(alpha_to_mask),
          VN_MEMBER(edram_32bpp_tile_pitch_dwords_scaled),
          VN_MEMBER(edram_depth_base_dwords_scaled), VN_MEMBER(color_exp_bias),
          VN_MEMBER(edram_poly_offset_front_scale), VN_MEMBER(edram_poly_offset_back_scale),
          VN_MEMBER(edram_poly_offset_front_offset), VN_MEMBER(edram_poly_offset_back_offset),
          VN_MEMBER(edram_stencil_front), VN_MEMBER(edram_stencil_back),
          VN_MEMBER(edram_rt_base_dwords_scaled), VN_MEMBER(edram_rt_format_flags),
          VN_MEMBER(edram_rt_blend_factors_ops), VN_MEMBER(edram_rt_keep_mask),
          VN_MEMBER(edram_rt_clamp), VN_MEMBER(edram_blend_constant)));
#undef VN_MEMBER
  // The two members that follow all the others.
  EXPECT_EQ(members[8].second, 496u);
  EXPECT_EQ(members[9].second, 500u);
  // The four fields together set bits 10, 14, 19 and 29, so a flag inserted or widened below one
  // of them changes the word.
  EXPECT_EQ(ToWord(SystemFlags{.vtx_w0_fmt = 1,
                               .msaa_samples = xenos::MsaaSamples::k4X,
                               .color_gamma = 1,
                               .fsi_depth_stencil_early = 1}),
            0x20084400u);
}

TEST(SpirvModule, ConstantsAreReadOnlyStorageBuffersWhereTheDeviceAsks) {
  // Core SPIR-V has a storage class of its own for storage buffers only from 1.3 on. Before that
  // they are uniform blocks with a BufferBlock decoration, so 1.0 and 1.5 take different paths to
  // the same reflected result.
  for (const uint32_t version : {kSpirv1_0, kSpirv1_5}) {
    SCOPED_TRACE(fmt::format("version {:X}", version));
    SpirvTranslatorConfig config;
    config.features.spirv_version = version;
    config.features.constants_in_storage_buffers = true;
    for (const test::SpirvModule& translated :
         {test::TranslateVertexShader(config, kBusyVertexShader),
          test::TranslatePixelShader(config, kKillingPixelShader)}) {
      const spirv_cross::Compiler module(translated.words);
      const spirv_cross::ShaderResources resources = module.get_shader_resources();
      EXPECT_THAT(resources.uniform_buffers, testing::IsEmpty());
      std::vector<std::string> constants;
      for (const spirv_cross::Resource& resource : resources.storage_buffers) {
        // Set 1 holds the constants. Shared memory and EDRAM are storage buffers in set 0 and are
        // not subject to the read-only rule, so they are passed over.
        if (module.get_decoration(resource.id, spv::DecorationDescriptorSet) != 1) continue;
        constants.push_back(module.get_name(resource.id));
        // The block flags combine decorations on the variable with those that all members carry,
        // so NonWritable counts in either form.
        EXPECT_TRUE(module.get_buffer_block_flags(resource.id).get(spv::DecorationNonWritable))
            << constants.back();
      }
      EXPECT_THAT(constants, testing::Contains("yu_uniform_system_constants"));
      EXPECT_THAT(constants, testing::Contains("yu_uniform_float_constants"));
    }
  }
}

// Compares a translator that has already done other work, word for word, with the output of the
// helpers for the same input. Each step before a comparison is of another kind than the one
// compared: pixel before vertex, then depth-only before pixel. Register, binding or block state
// left over from it would change the words.
TEST(SpirvModule, AReusedTranslatorForgetsWhatItTranslated) {
  const SpirvTranslatorConfig config{.features = SpirvFeatures(true)};
  SpirvShaderTranslator translator(config);
  const auto translate = [&](xenos::ShaderType type, std::string_view text) {
    const auto shader = test::MakeSpirvShader(type, text);
    Shader::Translation& translation = *shader->GetOrCreateTranslation(0);
    translator.TranslateAnalyzedShader(translation);
    // The words are copied out because the translation belongs to the shader, which is destroyed
    // when the lambda returns. Key 0 is also what the helpers use when they are given none, as the
    // words could not match otherwise.
    return std::vector(translation.translated_words().begin(),
                       translation.translated_words().end());
  };
  translate(xenos::ShaderType::kPixel, kExportingPixelShader);
  EXPECT_EQ(translate(xenos::ShaderType::kVertex, kBusyVertexShader),
            test::TranslateVertexShader(config, kBusyVertexShader).words);
  translator.CreateDepthOnlyFragmentShader(Mode::kFloat24Rounding);
  EXPECT_EQ(translate(xenos::ShaderType::kPixel, kKillingPixelShader),
            test::TranslatePixelShader(config, kKillingPixelShader).words);
}

TEST(SpirvModule, EveryThreadSeesCompleteBindings) {
  const auto shader =
      test::MakeSpirvShader(xenos::ShaderType::kPixel, "tfetch2D r0, r0.xy, tf3; mov oC0, r0");
  std::vector<Shader::Translation*> translations;
  // All four translations are created before the first thread starts, so the threads do not add to
  // the shader's translations and share only what translating itself fills in, the bindings.
  for (uint64_t key = 0; key < 4; ++key)
    translations.push_back(shader->GetOrCreateTranslation(key));
  // Declared after the shader and the translations, so it is destroyed first, and the jthread
  // destructors join the threads while the objects they use still exist.
  std::vector<std::jthread> threads;
  for (Shader::Translation* translation : translations) {
    threads.emplace_back([&shader, translation] {
      ASSERT_TRUE(
          SpirvShaderTranslator(SpirvTranslatorConfig()).TranslateAnalyzedShader(*translation));
      ASSERT_EQ(shader->host_texture_bindings().size(), 2u);
      // A single tfetch2D of tf3 gives two texture bindings that differ only in bit 7, and one
      // sampler. The mask below is 1 << 3 for the same fetch constant.
      EXPECT_EQ(ToWord(shader->host_texture_bindings()[0]), 0x23u);
      EXPECT_EQ(ToWord(shader->host_texture_bindings()[1]), 0xA3u);
      EXPECT_EQ(shader->host_sampler_bindings().size(), 1u);
      EXPECT_EQ(shader->used_texture_mask(), 0x8u);
    });
  }
}

TEST(SpirvModule, ACallIsReportedWithoutFailing) {
  const test::SpirvModule module =
      test::TranslateVertexShader({}, "call sub; exece; mov oPos, r0; sub: mov r0, c0; ret");
  const std::vector<Shader::Error>& errors = module.shader->GetTranslation(0)->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].is_fatal);
}

// Flips bits in working shaders and accepts one of two outcomes: the translator refuses the
// program, or the module it returns is valid. The fixed seed makes a failing round come back on
// the next run.
TEST(SpirvModule, DamagedMicrocodeFailsOrValidates) {
  const std::vector<SpirvTranslatorConfig> configs = MakeConfigs();
  std::mt19937 random(1);
  uint32_t valid_count = 0;
  for (uint32_t round = 0; round < 400; ++round) {
    const bool is_pixel = round % 2;
    // Odd rounds translate as pixel shaders, but only those with remainder 1 use pixel microcode.
    // Remainder 3 feeds the vertex program to the pixel stage, which adds exports that do not
    // belong there.
    std::vector<uint32_t> words =
        sample::AssembleShader(round % 4 == 1 ? kKillingPixelShader : kBusyVertexShader);
    // Half of the damage lands in the control-flow program.
    for (uint32_t flips = 1 + random() % 12; flips != 0; --flips) {
      words[random() % (flips % 2 ? words.size() : words.size() / 3)] ^= 1u << (random() % 32);
    }
    // The new length may be 0, so an empty program is among the cases. Multiples of 10 are even,
    // which means only vertex rounds are cut short.
    if (round % 10 == 0) words.resize(random() % words.size());
    SpirvShader shader(is_pixel ? xenos::ShaderType::kPixel : xenos::ShaderType::kVertex, 0,
                       words.data(), words.size(), std::endian::little);
    string::StringBuffer disassembly;
    shader.AnalyzeUcode(disassembly);

    SpirvTranslatorConfig config = configs[random() % configs.size()];
    // Such rounds (1, 33, 65 and so on) also leave remainder 1 when divided by 4, so the interlock
    // meets the real pixel shader and not the vertex program.
    config.edram_fragment_shader_interlock = round % 32 == 1;
    // In a vertex key this clears bits 21 to 24, the upper half of the register count, which
    // limits it to 15. The rest of the key stays random.
    const uint64_t key = uint64_t{random()} << 32 | (random() & ~(0xF0u << 17));
    Shader::Translation& translation = *shader.GetOrCreateTranslation(key);
    if (!SpirvShaderTranslator(config).TranslateAnalyzedShader(translation)) continue;
    ++valid_count;
    ASSERT_TRUE(test::IsValidSpirv(translation.translated_words())) << "round " << round << '\n'
                                                                    << shader.ucode_disassembly();
  }
  // Refused rounds are skipped above, so without this floor a translator that refused everything
  // would pass.
  EXPECT_GT(valid_count, 100u);
}

}  // namespace
}  // namespace qor::graphics
