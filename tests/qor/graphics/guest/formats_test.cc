/*
 * Checks conversions between guest number formats, and the tables of formats and register names.
 * The small floats are compared with a closed formula over many codes, the rest with chosen
 * points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/register_file.h"

namespace qor::graphics::xenos {
namespace {

// An exponent of 0 means a denormal, without the implied 1. With 7 mantissa bits and a bias of 3,
// code 0x180 has exponent 3 and fraction 0, which is 1.0.
float ClosedForm(uint32_t code, int mantissa_bits, int bias) {
  const int exponent = code >> mantissa_bits;
  const double fraction = std::ldexp(code & ((1 << mantissa_bits) - 1), -mantissa_bits);
  return exponent == 0 ? std::ldexp(fraction, 1 - bias) : std::ldexp(1 + fraction, exponent - bias);
}

TEST(SmallFloats, CodesEqualTheirClosedFormulaAndRoundTrip) {
  for (uint32_t code = 0; code < 1 << 10; ++code) {
    // Bit 10 lies above the ten-bit code and must be ignored, like the top byte set in the next
    // loop.
    ASSERT_EQ(Float7e3To32(code | 0x400), ClosedForm(code, 7, 3)) << code;
  }
  for (uint32_t code = 0; code < 1 << 24; code += code < 4096 ? 1 : 61) {
    const float value = ClosedForm(code, 20, 15);
    ASSERT_EQ(Float20e4To32(code | 0xFF000000), value) << code;
    // The value is exact in 20e4, so both rounding modes must return the same code.
    ASSERT_EQ(Float32To20e4(value, code & 1), code);
  }
}

TEST(SmallFloats, DepthRoundsToEvenAndSaturates) {
  const float step = std::ldexp(1.0f, -20);
  // 1.0 is 0xF00000. With rounding on, half a step goes down to the even 0 and one and a half up
  // to the even 2; with it off, 1.75 steps are cut to 1.
  EXPECT_EQ(Float32To20e4(1 + 0.5f * step, true), 0xF00000u);
  EXPECT_EQ(Float32To20e4(1 + 1.5f * step, true), 0xF00002u);
  EXPECT_EQ(Float32To20e4(1 + 1.75f * step, false), 0xF00001u);
  EXPECT_EQ(Float32To20e4(std::nextafter(2.0f, 0.0f), true), 0xFFFFFFu);
  EXPECT_EQ(Float32To20e4(INFINITY, false), 0xFFFFFFu);
  for (float nothing : {-1.0f, NAN, 1e-40f}) EXPECT_EQ(Float32To20e4(nothing, true), 0u);
}

TEST(PwlGamma, MeetsItsKneesInBothDirections) {
  for (auto [gamma, linear] :
       {std::pair{0, 0}, {32, 32}, {64, 64}, {80, 96}, {96, 128}, {192, 516}, {255, 1023}}) {
    EXPECT_NEAR(PWLGammaToLinear(gamma / 255.0f) * 1023, linear, 0.01) << gamma;
    EXPECT_NEAR(LinearToPWLGamma((linear + 0.01f) / 1023) * 255, gamma, 0.01) << gamma;
  }
  EXPECT_EQ(PWLGammaToLinear(7.0f), 1.0f);
  EXPECT_EQ(LinearToPWLGamma(NAN), 0.0f);
}

TEST(Formats, RowsAreInTheOrderOfTheirNumbers) {
  for (uint32_t format = 0; format < kTextureFormatCount; ++format) {
    EXPECT_EQ(FormatInfo::Get(format)->format, TextureFormat{format});
  }
  EXPECT_EQ(FormatInfo::Get(TextureFormat::k_DXT4_5)->bytes_per_block(), 16u);
  EXPECT_STREQ(GetColorRenderTargetFormatName(ColorRenderTargetFormat::k_32_FLOAT), "k_32_FLOAT");
  EXPECT_STREQ(GetColorRenderTargetFormatName(ColorRenderTargetFormat{16}), "kUnknown");
}

TEST(RegisterFile, NamesConstantsByRule) {
  // Fetch constants take six registers each, so 0x4807 is constant 1, word 1. An index between the
  // ranges gets an empty name.
  const std::pair<uint32_t, const char*> cases[] = {
      {0x2208, "RB_MODECONTROL"},
      {0x47FF, "SHADER_CONSTANT_511_W"},
      {0x4807, "SHADER_CONSTANT_FETCH_01_1"},
      {0x4901, "SHADER_CONSTANT_BOOL_032_063"},
      {0x4927, "SHADER_CONSTANT_LOOP_31"},
      {0x5002, "SHADER_CONSTANT_FLUSH_FETCH_2"},
      {0x48C0, ""},
  };
  for (auto [index, name] : cases) EXPECT_EQ(RegisterFile::GetRegisterName(index), name);
}

}  // namespace
}  // namespace qor::graphics::xenos
