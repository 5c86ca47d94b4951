/*
 * Emits a switch over the format in which each case packs all values for one row of a layout
 * table. Fixed-point components are scaled, rounded and joined, halves are packed in pairs and
 * floats keep their bits. Since the format is known only at run time, the code for every row goes
 * into the shader, and each case returns the elements with their size appended.
 */
#include "qor/graphics/spirv/export/element_packing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <span>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/spirv/branching.h"

namespace qor::graphics::spirv {
namespace {

using Values = std::vector<Value>;
using enum xenos::TextureFormat;

enum class Encoding { kFixed, kHalf, kFloat };

// One row of the table: formats that share a bit layout. Together the widths must make a power of
// two in bytes, since size_log2 counts trailing zeros.
struct Layout {
  std::vector<CaseLabel> formats;
  Encoding encoding;
  // In bits, for x, y, z and w as far as the format has them, from the lowest bit up.
  std::vector<uint32_t> widths;

  uint32_t component_count() const { return static_cast<uint32_t>(widths.size()); }
  uint32_t size_log2() const {
    // For 10, 10, 10 and 2 bits this is 32 / 8 = 4 bytes, thus 2.
    return std::countr_zero(std::accumulate(widths.begin(), widths.end(), 0u) / 8);
  }
};

const std::vector<Layout>& GetLayouts() {
  // The formats' names go from the highest bits down, the widths from the lowest up: k_1_5_5_5 has
  // 5, 5, 5, 1.
  static const std::vector<Layout> kLayouts{
      {{k_8, k_8_A, k_8_B}, Encoding::kFixed, {8}},
      {{k_1_5_5_5}, Encoding::kFixed, {5, 5, 5, 1}},
      {{k_5_6_5}, Encoding::kFixed, {5, 6, 5}},
      {{k_6_5_5}, Encoding::kFixed, {5, 5, 6}},
      {{k_8_8_8_8, k_8_8_8_8_A, k_8_8_8_8_AS_16_16_16_16}, Encoding::kFixed, {8, 8, 8, 8}},
      {{k_2_10_10_10, k_2_10_10_10_AS_16_16_16_16}, Encoding::kFixed, {10, 10, 10, 2}},
      {{k_8_8}, Encoding::kFixed, {8, 8}},
      {{k_4_4_4_4}, Encoding::kFixed, {4, 4, 4, 4}},
      {{k_10_11_11, k_10_11_11_AS_16_16_16_16}, Encoding::kFixed, {11, 11, 10}},
      {{k_11_11_10, k_11_11_10_AS_16_16_16_16}, Encoding::kFixed, {10, 11, 11}},
      {{k_16}, Encoding::kFixed, {16}},
      {{k_16_16}, Encoding::kFixed, {16, 16}},
      {{k_16_16_16_16}, Encoding::kFixed, {16, 16, 16, 16}},
      {{k_16_FLOAT}, Encoding::kHalf, {16}},
      {{k_16_16_FLOAT}, Encoding::kHalf, {16, 16}},
      {{k_16_16_16_16_FLOAT}, Encoding::kHalf, {16, 16, 16, 16}},
      {{k_32_FLOAT}, Encoding::kFloat, {32}},
      {{k_32_32_FLOAT}, Encoding::kFloat, {32, 32}},
      {{k_32_32_32_32_FLOAT}, Encoding::kFloat, {32, 32, 32, 32}},
  };
  return kLayouts;
}

template <typename Function>
Values Map(Values values, Function function) {
  std::ranges::transform(values, values.begin(), function);
  return values;
}

// The codes of a fixed-point format's components, as uints.
Values Quantize(const Layout& layout, Value is_fraction, bool is_signed, const Values& values) {
  std::vector<Term> largest_codes;
  for (const uint32_t width : layout.widths) {
    // The largest code is 1023 for 10 unsigned bits and 511 for signed ones, so that -1.0 and 1.0
    // map to -511 and 511.
    largest_codes.emplace_back(static_cast<float>((1u << (is_signed ? width - 1 : width)) - 1));
  }
  const Value scale = Vector(is_fraction.builder(), largest_codes);
  const auto to_range = [&](Value value) {
    return Clamp(value, is_signed ? -1.0f : 0.0f, 1.0f) * scale;
  };
  const auto round = [&](Value value) {
    return is_signed ? AsUint(RoundToInt(value)) : RoundToUint(value);
  };
  // Integers skip the clamp and the scale and are only rounded.
  return Map(IfElse(
                 is_fraction, [&] { return Map(values, to_range); }, values),
             round);
}

Value JoinCodes(const Layout& layout, Value codes) {
  std::array<Value, 4> words;
  words.fill(Uint(codes.builder(), 0));
  uint32_t offset = 0;
  for (uint32_t i = 0; i < layout.component_count(); ++i) {
    Value& word = words[offset / 32];
    // A word's first component is stored whole; sign bits above it are overwritten by the next
    // ones or lie beyond the element. No fixed-point row lets a component cross a word: 16-bit
    // ones start at 0, 16, 32 and 48.
    word = offset % 32 == 0 ? codes[i] : InsertBits(word, codes[i], offset % 32, layout.widths[i]);
    offset += layout.widths[i];
  }
  return Vector(words);
}

Values PackFixed(const Layout& layout, const ElementFormat& format, const Values& values) {
  static constexpr std::array<uint32_t, 4> kComponents{0, 1, 2, 3};
  const Values numbers = Map(values, [&](Value value) {
    // Converting a NaN to an integer has no defined result.
    return FlushNan(value.Swizzle(std::span(kComponents).first(layout.component_count())));
  });
  // The scale and the rounding depend on the sign, which is known only at run time, so both
  // variants are emitted.
  const Values codes = IfElse(
      format.is_signed, [&] { return Quantize(layout, format.is_fraction, true, numbers); },
      [&] { return Quantize(layout, format.is_fraction, false, numbers); });
  return Map(codes, [&](Value value) { return JoinCodes(layout, value); });
}

Value PackHalves(const Layout& layout, Value value) {
  const uint32_t count = layout.component_count();
  // x goes into the low half: 1.0 and -2.0 give 0xC0003C00.
  const Value first = PackHalf2x16(count == 1 ? Vector({value[0], 0.0f}) : value.Swizzle({0, 1}));
  const Term second = count == 4 ? Term(PackHalf2x16(value.Swizzle({2, 3}))) : Term(0u);
  return Vector({first, second, 0u, 0u});
}

Values Pack(const Layout& layout, const ElementFormat& format, const Values& values) {
  if (layout.encoding == Encoding::kFixed) return PackFixed(layout, format, values);
  // Components that the format lacks stay in the later words, which StoreElement leaves out.
  if (layout.encoding == Encoding::kFloat) return Map(values, AsUint);
  return Map(values, [&](Value value) { return PackHalves(layout, value); });
}

}  // namespace

PackedElements PackElements(const ElementFormat& format, const std::vector<Value>& values) {
  SpirvBuilder& builder = format.format.builder();
  // Each case delivers the elements, then their size.
  Switch<Values> selection(format.format);
  for (const Layout& layout : GetLayouts()) {
    selection.Case(layout.formats, [&] {
      Values results = Pack(layout, format, values);
      results.push_back(Uint(builder, layout.size_log2()));
      return results;
    });
  }
  // Zeros take the place of the elements, and the size of 5 matches no case in StoreElements, so
  // nothing is written.
  Values unsupported(values.size(), Uint(builder, 0, 4));
  unsupported.push_back(Uint(builder, kMaxElementSizeLog2 + 1));

  Values results = selection.End(unsupported);
  const Value size_log2 = results.back();
  results.pop_back();
  return {std::move(results), size_log2};
}

}  // namespace qor::graphics::spirv
