/*
 * Finds the compiled shader for a LoadShaderIndex, either in its plain form or in the one for
 * resolution-scaled data. The mapping is a single constant table with a row for each index that
 * has a shader, and GetLoadShaderModule searches it, picks one of the row's two forms and follows
 * that form's pointer to the SPIR-V. A missing row and a missing form both end in an empty module,
 * so callers test the returned code before they build a pipeline from it. Nothing here changes at
 * run time, so lookups need no lock and no order.
 */
#include "qor/graphics/texture/load_shaders.h"

#include <algorithm>

#include "qor/graphics/texture/load_shader_code.h"

namespace qor::graphics {
namespace {

namespace code = load_shader_code;
using Index = LoadShaderIndex;

// One variant of a shader. Left at its defaults it stands for a variant that does not exist, and
// it is the null `code`, not the name, that the lookup tests.
struct Form {
  const char* name = nullptr;
  // Points at the span rather than holding a copy: the address of a static object is a constant
  // expression, so the table can be constexpr however the span itself is defined.
  const std::span<const uint32_t>* code = nullptr;
};

// An aggregate, so a row that gives only `plain` gets a `scaled` with null pointers. The
// block-decompressing shaders and the two 4:2:2 ones are such rows.
struct Row {
  Index index;
  Form plain;
  Form scaled;
};

// Unlike kLoadShaderInfo, which is indexed by position and needs filler entries, this table is
// searched, so the order of rows is free and numbers without a shader, such as 9 or 12, simply
// have no row. Each index may appear once, as the first match wins. Nothing checks at compile time
// that a new enumerator has a row; without one its lookup comes back empty.
constexpr Row kRows[] = {
    {Index::k8bpb,
     {"texture_load_8bpb_cs", &code::k8bpb},
     {"texture_load_8bpb_scaled_cs", &code::k8bpbScaled}},
    {Index::k16bpb,
     {"texture_load_16bpb_cs", &code::k16bpb},
     {"texture_load_16bpb_scaled_cs", &code::k16bpbScaled}},
    {Index::k32bpb,
     {"texture_load_32bpb_cs", &code::k32bpb},
     {"texture_load_32bpb_scaled_cs", &code::k32bpbScaled}},
    {Index::k64bpb,
     {"texture_load_64bpb_cs", &code::k64bpb},
     {"texture_load_64bpb_scaled_cs", &code::k64bpbScaled}},
    {Index::k128bpb,
     {"texture_load_128bpb_cs", &code::k128bpb},
     {"texture_load_128bpb_scaled_cs", &code::k128bpbScaled}},
    {Index::kR5G5B5A1ToB5G5R5A1,
     {"texture_load_r5g5b5a1_b5g5r5a1_cs", &code::kR5G5B5A1ToB5G5R5A1},
     {"texture_load_r5g5b5a1_b5g5r5a1_scaled_cs", &code::kR5G5B5A1ToB5G5R5A1Scaled}},
    {Index::kR5G6B5ToB5G6R5,
     {"texture_load_r5g6b5_b5g6r5_cs", &code::kR5G6B5ToB5G6R5},
     {"texture_load_r5g6b5_b5g6r5_scaled_cs", &code::kR5G6B5ToB5G6R5Scaled}},
    {Index::kR5G6B5ToRGBA8,
     {"texture_load_r5g6b5_rgba8_cs", &code::kR5G6B5ToRGBA8},
     {"texture_load_r5g6b5_rgba8_scaled_cs", &code::kR5G6B5ToRGBA8Scaled}},
    {Index::kR5G5B6ToB5G6R5WithRBGASwizzle,
     {"texture_load_r5g5b6_b5g6r5_swizzle_rbga_cs", &code::kR5G5B6ToB5G6R5WithRBGASwizzle},
     {"texture_load_r5g5b6_b5g6r5_swizzle_rbga_scaled_cs",
      &code::kR5G5B6ToB5G6R5WithRBGASwizzleScaled}},
    {Index::kRGBA4ToARGB4,
     {"texture_load_r4g4b4a4_a4r4g4b4_cs", &code::kRGBA4ToARGB4},
     {"texture_load_r4g4b4a4_a4r4g4b4_scaled_cs", &code::kRGBA4ToARGB4Scaled}},
    {Index::kRGBA4ToRGBA8,
     {"texture_load_r4g4b4a4_rgba8_cs", &code::kRGBA4ToRGBA8},
     {"texture_load_r4g4b4a4_rgba8_scaled_cs", &code::kRGBA4ToRGBA8Scaled}},
    {Index::kGBGR8ToRGB8, {"texture_load_gbgr8_rgb8_cs", &code::kGBGR8ToRGB8}},
    {Index::kBGRG8ToRGB8, {"texture_load_bgrg8_rgb8_cs", &code::kBGRG8ToRGB8}},
    {Index::kR10G11B11ToRGBA16,
     {"texture_load_r10g11b11_rgba16_cs", &code::kR10G11B11ToRGBA16},
     {"texture_load_r10g11b11_rgba16_scaled_cs", &code::kR10G11B11ToRGBA16Scaled}},
    {Index::kR10G11B11ToRGBA16SNorm,
     {"texture_load_r10g11b11_rgba16_snorm_cs", &code::kR10G11B11ToRGBA16SNorm},
     {"texture_load_r10g11b11_rgba16_snorm_scaled_cs", &code::kR10G11B11ToRGBA16SNormScaled}},
    {Index::kR11G11B10ToRGBA16,
     {"texture_load_r11g11b10_rgba16_cs", &code::kR11G11B10ToRGBA16},
     {"texture_load_r11g11b10_rgba16_scaled_cs", &code::kR11G11B10ToRGBA16Scaled}},
    {Index::kR11G11B10ToRGBA16SNorm,
     {"texture_load_r11g11b10_rgba16_snorm_cs", &code::kR11G11B10ToRGBA16SNorm},
     {"texture_load_r11g11b10_rgba16_snorm_scaled_cs", &code::kR11G11B10ToRGBA16SNormScaled}},
    {Index::kR16UNormToFloat,
     {"texture_load_r16_unorm_float_cs", &code::kR16UNormToFloat},
     {"texture_load_r16_unorm_float_scaled_cs", &code::kR16UNormToFloatScaled}},
    {Index::kR16SNormToFloat,
     {"texture_load_r16_snorm_float_cs", &code::kR16SNormToFloat},
     {"texture_load_r16_snorm_float_scaled_cs", &code::kR16SNormToFloatScaled}},
    {Index::kRG16UNormToFloat,
     {"texture_load_rg16_unorm_float_cs", &code::kRG16UNormToFloat},
     {"texture_load_rg16_unorm_float_scaled_cs", &code::kRG16UNormToFloatScaled}},
    {Index::kRG16SNormToFloat,
     {"texture_load_rg16_snorm_float_cs", &code::kRG16SNormToFloat},
     {"texture_load_rg16_snorm_float_scaled_cs", &code::kRG16SNormToFloatScaled}},
    {Index::kRGBA16UNormToFloat,
     {"texture_load_rgba16_unorm_float_cs", &code::kRGBA16UNormToFloat},
     {"texture_load_rgba16_unorm_float_scaled_cs", &code::kRGBA16UNormToFloatScaled}},
    {Index::kRGBA16SNormToFloat,
     {"texture_load_rgba16_snorm_float_cs", &code::kRGBA16SNormToFloat},
     {"texture_load_rgba16_snorm_float_scaled_cs", &code::kRGBA16SNormToFloatScaled}},
    {Index::kDXT1ToRGBA8, {"texture_load_dxt1_rgba8_cs", &code::kDXT1ToRGBA8}},
    {Index::kDXT3ToRGBA8, {"texture_load_dxt3_rgba8_cs", &code::kDXT3ToRGBA8}},
    {Index::kDXT5ToRGBA8, {"texture_load_dxt5_rgba8_cs", &code::kDXT5ToRGBA8}},
    {Index::kDXNToRG8, {"texture_load_dxn_rg8_cs", &code::kDXNToRG8}},
    {Index::kDXT3A, {"texture_load_dxt3a_cs", &code::kDXT3A}},
    {Index::kDXT3AAs1111ToARGB4, {"texture_load_dxt3aas1111_argb4_cs", &code::kDXT3AAs1111ToARGB4}},
    {Index::kDXT5AToR8, {"texture_load_dxt5a_r8_cs", &code::kDXT5AToR8}},
    {Index::kCTX1, {"texture_load_ctx1_cs", &code::kCTX1}},
    {Index::kDepthUnorm,
     {"texture_load_depth_unorm_cs", &code::kDepthUnorm},
     {"texture_load_depth_unorm_scaled_cs", &code::kDepthUnormScaled}},
    {Index::kDepthFloat,
     {"texture_load_depth_float_cs", &code::kDepthFloat},
     {"texture_load_depth_float_scaled_cs", &code::kDepthFloatScaled}},
};

}  // namespace

LoadShaderModule GetLoadShaderModule(LoadShaderIndex index, bool resolution_scaled) {
  // Compares only the `index` member of each row. kNone has no row, so it reaches the end of the
  // table and gives an empty module.
  const Row* row = std::ranges::find(kRows, index, &Row::index);
  if (row == std::end(kRows)) return {};
  // There is no fall back from the scaled form to the plain one: kDXT1ToRGBA8 with
  // `resolution_scaled` set finds its row but returns no code.
  const Form& form = resolution_scaled ? row->scaled : row->plain;
  if (form.code == nullptr) return {};
  // Copies the span, not the shader words it refers to.
  return {form.name, *form.code};
}

}  // namespace qor::graphics
