/*
 * Emits run-time switches that turn EDRAM words into a float4 colour and back. FSI_UnpackColor and
 * FSI_ClampAndPackColor list the same formats and hand them to paired helpers, so a change to one
 * direction needs its match in the other. Normalized formats share the width tables, which give
 * SplitChannels and JoinChannels the same layout. Packing limits a colour to what the format can
 * hold, except for 32-bit floats, whose bits are copied.
 */
#include "qor/graphics/spirv/backend/color_formats.h"

#include "qor/graphics/guest/edram_formats.h"
#include "qor/graphics/spirv/backend/packed_float.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/gamma.h"

namespace qor::graphics::spirv {
namespace {

using Format = xenos::ColorRenderTargetFormat;
// The widths of red, green, blue and alpha in a word, from its lowest bit.
using Channels = std::array<uint32_t, 4>;

// The widths in each table add up to 32, which JoinChannels relies on to overwrite the whole word.
constexpr Channels k8888{8, 8, 8, 8};
constexpr Channels k1010102{10, 10, 10, 2};
// The 16-bit fixed-point formats span -32 to 32.
constexpr float kFixed16Range = 32.0f;
// Code 32767 stands for 32, so one step is 32 / 32767, just under 0.001.
constexpr float kFixed16LargestCode = 32767.0f;
// The largest finite half float; clamping to it keeps a large colour from being packed as
// infinity.
constexpr float kLargestHalf = 65504.0f;

// The run-time value holds a format with its flags added, so case labels have to pass through the
// same function to match it.
constexpr uint32_t Flags(Format format) { return xenos::AddPSIColorFormatFlags(format); }

// Gives 255 for 8 bits, 1023 for 10 and 3 for 2. The width must stay below 32 for the shift to be
// valid.
float LargestCode(uint32_t width) { return static_cast<float>((1u << width) - 1); }

std::array<Value, 4> SplitChannels(Value word, const Channels& widths) {
  std::array<Value, 4> codes;
  uint32_t offset = 0;
  // The offset grows by the current width before the index moves on, giving 0, 10, 20 and 30 for
  // k1010102.
  for (size_t i = 0; i < codes.size(); offset += widths[i++]) {
    codes[i] = ExtractBits(word, offset, widths[i]);
  }
  return codes;
}

SampleWords JoinChannels(const std::array<Value, 4>& codes, const Channels& widths) {
  // Red goes in unmasked, as the later inserts replace all the bits above it.
  Value word = codes[0];
  uint32_t offset = widths[0];
  for (size_t i = 1; i < codes.size(); offset += widths[i++]) {
    word = InsertBits(word, codes[i], offset, widths[i]);
  }
  return {word, Uint(word.builder(), 0)};
}

Value DecodeUnorm(Value code, uint32_t width) {
  return ToFloat(code) * (1.0f / LargestCode(width));
}

Value EncodeUnorm(Value value, uint32_t width) {
  return RoundToUint(Saturate(value) * LargestCode(width));
}

Value UnpackUnorm(Value word, const Channels& widths) {
  std::array<Value, 4> channels = SplitChannels(word, widths);
  for (size_t i = 0; i < channels.size(); ++i) channels[i] = DecodeUnorm(channels[i], widths[i]);
  return Vector(channels);
}

SampleWords PackUnorm(Value color, const Channels& widths) {
  std::array<Value, 4> codes;
  for (uint32_t i = 0; i < codes.size(); ++i) codes[i] = EncodeUnorm(color[i], widths[i]);
  return JoinChannels(codes, widths);
}

Value UnpackGamma(Value word) {
  const Value color = UnpackUnorm(word, k8888);
  // Only red, green and blue are gamma-coded, while alpha stays linear. Decoded codes already lie
  // between 0 and 1, hence the clamped flag; the colour in PackGamma may not.
  return Vector({PWLGammaToLinear(color.Swizzle({0, 1, 2}), /*is_clamped=*/true), color[3]});
}

SampleWords PackGamma(Value color) {
  const Value encoded = LinearToPWLGamma(color.Swizzle({0, 1, 2}), /*is_clamped=*/false);
  return PackUnorm(Vector({encoded, color[3]}), k8888);
}

Value Unpack7e3(Value word) {
  const auto channel = [&](uint32_t i) {
    return Float7e3To32(word, 10 * i, /*result_as_uint=*/false);
  };
  // Alpha is the top two bits, above three 10-bit floats, so it has only the values 0, 1/3, 2/3
  // and 1.
  return Vector({channel(0), channel(1), channel(2), DecodeUnorm(word >> 30, 2)});
}

SampleWords Pack7e3(Value color) {
  const auto channel = [&](uint32_t i) { return UnclampedFloat32To7e3(color[i]); };
  // The 7e3 codes are 10 bits wide, so the layout of k1010102 serves here too.
  return JoinChannels({channel(0), channel(1), channel(2), EncodeUnorm(color[3], 2)}, k1010102);
}

Value UnpackFixed16Pair(Value word) {
  // The word must be signed for the extraction to extend the sign: 0xFFFF has to read as -1 and
  // not 65535. Code -32768 then scales to about -32.001, which the Max below lifts to -32.
  const Value signed_word = AsInt(word);
  const Value codes = Vector({ExtractBits(signed_word, 0, 16), ExtractBits(signed_word, 16, 16)});
  // The lowest code lies just outside the range.
  return Max(ToFloat(codes) * (kFixed16Range / kFixed16LargestCode), -kFixed16Range);
}

SampleWords PackFixed16(Value color) {
  const Value clamped = Clamp(FlushNan(color), -kFixed16Range, kFixed16Range);
  // With the clamp above, codes run from -32767 to 32767; 1.0 scales to about 1023.97 and is
  // stored as 1024.
  const Value codes = AsUint(RoundToInt(clamped * (kFixed16LargestCode / kFixed16Range)));
  // The sign bits of a negative code in the low half are overwritten by the insert. Red and green
  // fill the first word, blue and alpha the second.
  return {InsertBits(codes[0], codes[1], 16, 16), InsertBits(codes[2], codes[3], 16, 16)};
}

SampleWords PackHalves(Value color) {
  // An infinity is stored as the largest finite half of its sign, and NaN is flushed before the
  // clamp sees it.
  const Value clamped = Clamp(FlushNan(color), -kLargestHalf, kLargestHalf);
  return {PackHalf2x16(clamped.Swizzle({0, 1})), PackHalf2x16(clamped.Swizzle({2, 3}))};
}

}  // namespace

Value FSI_UnpackColor(const SampleWords& words, Value format_flags) {
  using enum xenos::ColorRenderTargetFormat;
  const Value first = words[0];
  const Value second = words[1];
  Switch<Value> color(format_flags);
  color.Case({Flags(k_8_8_8_8)}, [&] { return UnpackUnorm(first, k8888); });
  color.Case({Flags(k_8_8_8_8_GAMMA)}, [&] { return UnpackGamma(first); });
  color.Case({Flags(k_2_10_10_10), Flags(k_2_10_10_10_AS_10_10_10_10)},
             [&] { return UnpackUnorm(first, k1010102); });
  color.Case({Flags(k_2_10_10_10_FLOAT), Flags(k_2_10_10_10_FLOAT_AS_16_16_16_16)},
             [&] { return Unpack7e3(first); });
  color.Case({Flags(k_16_16)}, [&] { return Vector({UnpackFixed16Pair(first), 0.0f, 1.0f}); });
  color.Case({Flags(k_16_16_16_16)}, [&] {
    return Vector({UnpackFixed16Pair(first), UnpackFixed16Pair(second)});
  });
  color.Case({Flags(k_16_16_FLOAT)}, [&] { return Vector({UnpackHalf2x16(first), 0.0f, 1.0f}); });
  color.Case({Flags(k_16_16_16_16_FLOAT)}, [&] {
    return Vector({UnpackHalf2x16(first), UnpackHalf2x16(second)});
  });
  color.Case({Flags(k_32_32_FLOAT)}, [&] {
    return Vector({AsFloat(first), AsFloat(second), 0.0f, 1.0f});
  });
  // Also serves the one-channel 32-bit float format, which needs no case of its own.
  return color.Default([&] { return Vector({AsFloat(first), 0.0f, 0.0f, 1.0f}); });
}

SampleWords FSI_ClampAndPackColor(Value color, Value format_flags) {
  using enum xenos::ColorRenderTargetFormat;
  Switch<SampleWords> words(format_flags);
  words.Case({Flags(k_8_8_8_8)}, [&] { return PackUnorm(color, k8888); });
  words.Case({Flags(k_8_8_8_8_GAMMA)}, [&] { return PackGamma(color); });
  words.Case({Flags(k_2_10_10_10), Flags(k_2_10_10_10_AS_10_10_10_10)},
             [&] { return PackUnorm(color, k1010102); });
  words.Case({Flags(k_2_10_10_10_FLOAT), Flags(k_2_10_10_10_FLOAT_AS_16_16_16_16)},
             [&] { return Pack7e3(color); });
  // Two and four channels can share a case when packing, since the second word means nothing in a
  // 32-bit format. Unpacking needs two, because the missing channels must read as 0 and 1.
  words.Case({Flags(k_16_16), Flags(k_16_16_16_16)}, [&] { return PackFixed16(color); });
  words.Case({Flags(k_16_16_FLOAT), Flags(k_16_16_16_16_FLOAT)}, [&] { return PackHalves(color); });
  // Covers one and two 32-bit floats alike. Nothing is clamped, so infinities and NaNs keep their
  // bits.
  return words.Default([&] { return SampleWords{AsUint(color[0]), AsUint(color[1])}; });
}

}  // namespace qor::graphics::spirv
