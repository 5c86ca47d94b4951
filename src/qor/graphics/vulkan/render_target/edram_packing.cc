/*
 * Emits the conversions between texels of host render targets and the 32-bit words the guest's
 * formats have in EDRAM. ColorPacking settles the storage format and the kind of view when it is
 * constructed, and Pack and Unpack then choose the matching helpers while the shader is generated.
 * Depth goes through EncodeDepth and DecodeDepth, which deal with the 24-bit code alone. The aim
 * throughout is that a word survives being unpacked and packed again, so rounding and clamping
 * matter in each helper.
 */
#include "qor/graphics/vulkan/render_target/edram_packing.h"

#include "qor/graphics/spirv/backend/packed_float.h"
#include "qor/graphics/spirv/gamma.h"

namespace qor::graphics::vulkan {
namespace {

using Format = xenos::ColorRenderTargetFormat;
using spirv::Value;
using spirv::Vector;

// The bits of each channel, from the lowest.
using Widths = std::array<uint32_t, 4>;
constexpr Widths k8888{8, 8, 8, 8};
constexpr Widths k1010102{10, 10, 10, 2};

constexpr float kLargestSnorm16 = 32767.0f;
constexpr float kLargestUnorm24 = 16777215.0f;

constexpr float LargestCode(uint32_t bits) { return static_cast<float>((1u << bits) - 1); }

// Does not clamp, so the value has to be within 0 to 1 already. At 8 bits, 0.2 becomes 0.2 * 255 =
// 51.
Value ToUnorm(Value value, uint32_t bits) { return RoundToUint(value * LargestCode(bits)); }

Value FromUnorm(Value word, uint32_t offset, uint32_t bits) {
  return ToFloat(ExtractBits(word, offset, bits)) * (1.0f / LargestCode(bits));
}

Value PackUnorm(Value color, const Widths& widths) {
  Value word = ToUnorm(color[0], widths[0]);
  // The offset advances by the width of the channel just written, as i++ runs inside the
  // increment. For k1010102 the channels after the first go to bits 10, 20 and 30.
  for (uint32_t i = 1, offset = widths[0]; i < widths.size(); offset += widths[i++]) {
    word = InsertBits(word, ToUnorm(color[i], widths[i]), offset, widths[i]);
  }
  return word;
}

Value UnpackUnorm(Value word, const Widths& widths) {
  std::array<Value, 4> channels;
  for (uint32_t i = 0, offset = 0; i < widths.size(); offset += widths[i++]) {
    channels[i] = FromUnorm(word, offset, widths[i]);
  }
  return Vector(channels);
}

Value Pack7e3(Value color) {
  // Without the clamp an alpha of 2.0 would become code 6, and the shift would drop its top bit
  // and leave 2. Clamped, it gives 3, the full value.
  Value word = ToUnorm(Saturate(color[3]), 2) << 30u;
  for (uint32_t i = 0; i < 3; ++i) {
    word = InsertBits(word, UnclampedFloat32To7e3(color[i]), 10 * i, 10);
  }
  return word;
}

Value Unpack7e3(Value word) {
  const auto channel = [&](uint32_t i) {
    return Float7e3To32(word, 10 * i, /*result_as_uint=*/false);
  };
  return Vector({channel(0), channel(1), channel(2), FromUnorm(word, 30, 2)});
}

// The curve truncates, and 16-bit storage may have rounded a value to just under its step; one
// 16-bit code more puts it back.
Value EmitLinearToPwlGamma(Value color) {
  // The addition lifts 1.0 slightly above the range, so the conversion is told that its input is
  // not clamped. Alpha is not on the curve and passes through unchanged.
  const Value linear = color.Swizzle({0, 1, 2}) + 1.0f / LargestCode(16);
  return Vector({LinearToPWLGamma(linear, /*is_clamped=*/false), color[3]});
}

Value EmitPwlGammaToLinear(Value color) {
  // Values unpacked from 8-bit codes cannot leave 0 to 1, so no clamp is needed.
  return Vector({PWLGammaToLinear(color.Swizzle({0, 1, 2}), /*is_clamped=*/true), color[3]});
}

// The insertion overwrites the upper half of the first value, which removes the sign bits of a
// negative one: -1 and 1 join as 0x0001FFFF.
Value JoinHalves(Value pair) { return InsertBits(pair[0], pair[1], 16, 16); }

// Sign-extends a signed word's halves.
Value SplitHalves(Value word) {
  return Vector({ExtractBits(word, 0, 16), ExtractBits(word, 16, 16)});
}

}  // namespace

ColorPacking::ColorPacking(const RenderTargetConfig& config, Format format,
                           xenos::MsaaSamples samples)
    : format_(format == Format::k_8_8_8_8_GAMMA && !config.gamma_linear_unorm16
                  ? Format::k_8_8_8_8
                  : xenos::GetStorageColorFormat(format)),
      is_float_like_(config.IsColor16FormatFloatLike(format)) {
  config.GetColorOwnershipTransferVulkanFormat(format, samples, &is_integer_);
}

// The 16- and 32-bit formats have integer views at some sample counts and not at others.
bool ColorPacking::SharesTexelsWith(const ColorPacking& other) const {
  // Compares enumerator values, so the result depends on the order in which the formats are
  // declared.
  return format_ == other.format_ && format_ <= Format::k_2_10_10_10_FLOAT;
}

Value ColorPacking::EmitPackColor16(Value pair) const {
  // Tested first because an integer view gives the stored bits themselves, which need no
  // conversion whichever format they belong to.
  if (is_integer_) return JoinHalves(pair);
  if (is_float_like_) return PackHalf2x16(pair);
  // 1.0 becomes 32767 and -1.0 becomes -32767, so the code -32768 is never produced. A tie goes to
  // the even code: 0.5 * 32767 = 16383.5 gives 16384.
  return JoinHalves(AsUint(ToInt(RoundEven(NClamp(pair, -1.0f, 1.0f) * kLargestSnorm16))));
}

Value ColorPacking::EmitUnpackColor16(Value word) const {
  if (is_integer_) return SplitHalves(word);
  if (is_float_like_) return UnpackHalf2x16(word);
  // The signed view of the word makes the halves sign-extend. The code -32768 would come out just
  // below -1, so it is clamped and packs again as -32767.
  return NClamp(ToFloat(SplitHalves(AsInt(word))) * (1.0f / kLargestSnorm16), -1.0f, 1.0f);
}

spirv::SampleWords ColorPacking::Pack(Value texel) const {
  switch (format_) {
    case Format::k_8_8_8_8:
      return {PackUnorm(texel, k8888)};
    case Format::k_8_8_8_8_GAMMA:
      return {PackUnorm(EmitLinearToPwlGamma(texel), k8888)};
    case Format::k_2_10_10_10:
      return {PackUnorm(texel, k1010102)};
    case Format::k_2_10_10_10_FLOAT:
      return {Pack7e3(texel)};
    case Format::k_16_16:
    case Format::k_16_16_FLOAT:
      // A fetched texel has four components, of which this format uses the first two.
      return {EmitPackColor16(texel.Swizzle({0, 1}))};
    case Format::k_16_16_16_16:
    case Format::k_16_16_16_16_FLOAT:
      return {EmitPackColor16(texel.Swizzle({0, 1})), EmitPackColor16(texel.Swizzle({2, 3}))};
    case Format::k_32_FLOAT:
      return {AsUint(texel[0])};
    case Format::k_32_32_FLOAT:
      return {AsUint(texel[0]), AsUint(texel[1])};
    default:
      // Formats not listed above pack as a single zero word.
      return {spirv::Uint(texel.builder(), 0)};
  }
}

Value ColorPacking::Unpack(const spirv::SampleWords& words) const {
  switch (format_) {
    case Format::k_8_8_8_8:
      return UnpackUnorm(words[0], k8888);
    case Format::k_8_8_8_8_GAMMA:
      return EmitPwlGammaToLinear(UnpackUnorm(words[0], k8888));
    case Format::k_2_10_10_10:
      return UnpackUnorm(words[0], k1010102);
    case Format::k_2_10_10_10_FLOAT:
      return Unpack7e3(words[0]);
    case Format::k_16_16:
    case Format::k_16_16_FLOAT:
      return EmitUnpackColor16(words[0]);
    case Format::k_16_16_16_16:
    case Format::k_16_16_16_16_FLOAT:
      return Vector({EmitUnpackColor16(words[0]), EmitUnpackColor16(words[1])});
    // The 32-bit float formats arrive here and keep their bits. The number of components follows
    // the format: one for k_32_FLOAT and two for k_32_32_FLOAT, against four for the 8-bit
    // formats.
    default: {
      const Value bits = is_64bpp() ? Vector(words) : words[0];
      return is_integer_ ? bits : AsFloat(bits);
    }
  }
}

// A float host depth is half of the guest's, whose range ends just below 2.
Value EncodeDepth(const RenderTargetConfig& config, xenos::DepthRenderTargetFormat format,
                  Value depth) {
  if (format == xenos::DepthRenderTargetFormat::kD24S8) {
    // 1.0 gives 16777215, the largest code, and 0.5 gives 8388607.5, which rounds to the even
    // 8388608.
    return ToUint(RoundEven(depth * kLargestUnorm24));
  }
  return PreClampedDepthTo20e4(depth, config.float24_depth_rounding, /*remap_from_0_to_0_5=*/true);
}

Value DecodeDepth(xenos::DepthRenderTargetFormat format, Value depth24) {
  if (format == xenos::DepthRenderTargetFormat::kD24S8) {
    // The quotient by 2^24 - 1 to the last bit, which a shader's division does not promise. With
    // any less, some codes would encode as their neighbours.
    const Value code = ToFloat(depth24);
    // Uses 1 / (2^24 - 1) being very nearly 2^-24 * (1 + 2^-24). Scaling by a power of two is
    // exact, so only the addition rounds: for code 16777215 the sum rounds to 16777216, and the
    // result is exactly 1.0.
    return (code + code * 0x1p-24f) * 0x1p-24f;
  }
  return Depth20e4To32(depth24, 0, /*remap_to_0_to_0_5=*/true, /*result_as_uint=*/false);
}

}  // namespace qor::graphics::vulkan
