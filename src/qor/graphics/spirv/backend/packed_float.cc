#include "qor/graphics/spirv/backend/packed_float.h"

namespace qor::graphics::spirv {
namespace {

constexpr uint32_t kFloatMantissaBits = 23;
constexpr uint32_t kFloatExponentBits = 8;
constexpr uint32_t kFloatExponentBias = 127;
constexpr float kMax7e3 = 31.875f;

struct SmallFloat {
  uint32_t mantissa_bits;
  uint32_t exponent_bits;
  uint32_t exponent_bias;

  // What is added to an exponent field to make it a 32-bit float's.
  uint32_t Rebias() const { return kFloatExponentBias - exponent_bias; }
  uint32_t DroppedBits() const { return kFloatMantissaBits - mantissa_bits; }
};

constexpr SmallFloat k7e3{7, 3, 3};

// One more in the bias doubles a value on its way in and halves it on its way out.
constexpr SmallFloat Make20e4(bool remap) { return {20, 4, remap ? 16u : 15u}; }

Value Encode(const SmallFloat& format, Value value, bool round_to_nearest_even) {
  // -0.0 survives a clamp to zero, and its sign would be taken for an exponent bit.
  const Value bits = AsUint(value) & 0x7FFFFFFFu;

  const uint32_t first_normal_exponent = format.Rebias() + 1;
  const Value mantissa = InsertBits(bits, 1, kFloatMantissaBits, 32 - kFloatMantissaBits);
  // The limit shifts zero and tiny values out whole and keeps the shift defined.
  const Value denormal = mantissa >> Min(first_normal_exponent - (bits >> kFloatMantissaBits), 24);
  const Value normal = bits - (format.Rebias() << kFloatMantissaBits);
  Value code = Select(bits < (first_normal_exponent << kFloatMantissaBits), denormal, normal);

  const uint32_t dropped = format.DroppedBits();
  if (round_to_nearest_even) {
    code = code + ((1u << (dropped - 1)) - 1) + ExtractBits(code, dropped, 1);
  }
  return ExtractBits(code, dropped, format.mantissa_bits + format.exponent_bits);
}

Value Decode(const SmallFloat& format, Value packed, uint32_t shift, bool result_as_uint) {
  const Value exponent = ExtractBits(packed, shift + format.mantissa_bits, format.exponent_bits);
  const Value mantissa = ExtractBits(packed, shift, format.mantissa_bits);

  // A denormal's leading one moves just above the mantissa, where the exponent overwrites it.
  const Value leading_one = Glsl(GLSLstd450FindUMsb, {mantissa});
  const Value is_nonzero = mantissa != 0;
  const Value denormal_exponent =
      Select(is_nonzero, leading_one - (format.mantissa_bits - 1), 0u - format.Rebias());
  const Value denormal_mantissa =
      Select(is_nonzero, mantissa << (format.mantissa_bits - leading_one), 0);

  const Value is_normal = exponent != 0;
  const Value float_exponent = Select(is_normal, exponent, denormal_exponent) + format.Rebias();
  const Value float_mantissa = Select(is_normal, mantissa, denormal_mantissa);
  const Value bits =
      InsertBits(float_mantissa, float_exponent, format.mantissa_bits, kFloatExponentBits)
      << format.DroppedBits();
  return result_as_uint ? bits : AsFloat(bits);
}

}  // namespace

Value PreClampedFloat32To7e3(Value value) {
  return Encode(k7e3, value, /*round_to_nearest_even=*/true);
}

Value UnclampedFloat32To7e3(Value value) {
  return PreClampedFloat32To7e3(NClamp(AsFloat(value), 0.0f, kMax7e3));
}

Value Float7e3To32(Value packed, uint32_t shift, bool result_as_uint) {
  return Decode(k7e3, packed, shift, result_as_uint);
}

Value PreClampedDepthTo20e4(Value value, bool round_to_nearest_even, bool remap_from_0_to_0_5) {
  return Encode(Make20e4(remap_from_0_to_0_5), value, round_to_nearest_even);
}

Value Depth20e4To32(Value packed, uint32_t shift, bool remap_to_0_to_0_5, bool result_as_uint) {
  return Decode(Make20e4(remap_to_0_to_0_5), packed, shift, result_as_uint);
}

}  // namespace qor::graphics::spirv
