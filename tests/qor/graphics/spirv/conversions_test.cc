// The emitters that serve any builder, each in a compute shader of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/spirv/backend/packed_float.h"
#include "qor/graphics/spirv/gamma.h"
#include "tests/support/spirv/shader_runner.h"

namespace qor::graphics::spirv {
namespace {

using testing::ElementsAre;
using Words = std::vector<uint32_t>;
using Emitter = std::function<Value(Value word)>;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

Words BitsOf(std::initializer_list<float> values) {
  Words words;
  for (const float value : values) words.push_back(Bits(value));
  return words;
}

Words Codes(uint32_t count) {
  Words codes(count);
  std::iota(codes.begin(), codes.end(), 0);
  return codes;
}

// Invocation i replaces word i of the runner's storage buffer.
test::SpirvModule MakeMapShader(const Emitter& emit) {
  // SPIR-V 1.3 has the StorageBuffer storage class in its core, so no extension has to be declared
  // for it.
  SpirvBuilder builder(kSpirv1_3);
  builder.addCapability(spv::CapabilityShader);
  const spv::Id array = builder.makeRuntimeArray(MakeType(builder, Kind::kUint));
  // An array in a buffer needs an explicit stride, and 4 bytes matches the host's packed uint32_t
  // words.
  builder.addDecoration(array, spv::DecorationArrayStride, 4);
  const spv::Id block = builder.makeStructType({array}, "Words");
  builder.addMemberDecoration(block, 0, spv::DecorationOffset, 0);
  builder.addDecoration(block, spv::DecorationBlock);
  const spv::Id words =
      builder.createVariable(spv::NoPrecision, spv::StorageClassStorageBuffer, block);
  builder.addDecoration(words, spv::DecorationDescriptorSet, 0);
  builder.addDecoration(words, spv::DecorationBinding, 1);
  const spv::Id id = builder.createVariable(spv::NoPrecision, spv::StorageClassInput,
                                            MakeType(builder, Kind::kUint, 3));
  builder.addDecoration(id, spv::DecorationBuiltIn, spv::BuiltInGlobalInvocationId);

  spv::Function* const main = builder.makeEntryPoint("main");
  const Pointer word = Pointer(builder, words)[0][Pointer(builder, id)[0].Load()];
  // AsUint lets an emitter return either a float or an integer, since the buffer holds plain
  // words.
  word.Store(AsUint(emit(word.Load())));
  builder.leaveFunction();
  // Before SPIR-V 1.4 an entry point lists just its Input and Output variables, so id is named
  // here and words is not.
  builder.addEntryPoint(spv::ExecutionModelGLCompute, main, "main")->addIdOperand(id);
  // With one invocation per workgroup, dispatching as many groups as there are words runs the
  // shader once for each word.
  builder.addExecutionMode(main, spv::ExecutionModeLocalSize, 1, 1, 1);

  test::SpirvModule module;
  builder.dump(module.words);
  return module;
}

class SpirvConversions : public testing::Test {
 protected:
  // Passes the words through the runner's EDRAM buffer, which must have room for them, and returns
  // the results in the order of the inputs. A second Map over the results can therefore check a
  // round trip.
  Words Map(Words words, const Emitter& emit) {
    std::ranges::copy(words, runner_.edram().begin());
    runner_.Dispatch(MakeMapShader(emit), words.size());
    std::copy_n(runner_.edram().begin(), words.size(), words.begin());
    return words;
  }

  // For every code of a unorm, and for values outside its range.
  void ExpectSameCurve(uint32_t largest_code, Value (*emit)(Value, bool), float (*on_cpu)(float)) {
    // These two come first, so the index printed on a failure is the code plus 2.
    Words inputs = BitsOf({-1.0f, 2.0f});
    for (const uint32_t code : Codes(largest_code + 1)) {
      inputs.push_back(Bits(static_cast<float>(code) / largest_code));
    }
    const Words results = Map(inputs, [&](Value word) { return emit(AsFloat(word), false); });
    for (size_t i = 0; i < inputs.size(); ++i) {
      // Allows four units in the last place. A failure returns from this helper but not from the
      // test that called it.
      ASSERT_FLOAT_EQ(std::bit_cast<float>(results[i]), on_cpu(std::bit_cast<float>(inputs[i])))
          << i;
    }
  }

  test::ShaderRunner runner_;
};

TEST_F(SpirvConversions, GammaFollowsTheCurve) {
  ExpectSameCurve(255, PWLGammaToLinear, xenos::PWLGammaToLinear);
  ExpectSameCurve(1023, LinearToPWLGamma, xenos::LinearToPWLGamma);

  // Splatting the input and reading one component back covers the vector form, where
  // ExpectSameCurve passes a scalar.
  const auto to_linear = [](Value word) {
    return RoundToUint(PWLGammaToLinear(Splat(AsFloat(word), 3), false)[2] * 1023.0f);
  };
  // NaN becomes 0. The curve steepens in pieces: the first 64 input codes gain 64 output codes,
  // the next 32 gain another 64, and the last 63 gain 507.
  EXPECT_THAT(Map(BitsOf({NAN, 64 / 255.f, 96 / 255.f, 128 / 255.f, 192 / 255.f, 1}), to_linear),
              ElementsAre(0, 64, 128, 257, 516, 1023));
  const auto to_gamma = [](Value word) {
    return RoundToUint(LinearToPWLGamma(Splat(AsFloat(word), 3), false)[1] * 255.0f);
  };
  EXPECT_THAT(Map(BitsOf({NAN, 64 / 1023.f, 128 / 1023.f, 0.3f, 512 / 1023.f, 1}), to_gamma),
              ElementsAre(0, 64, 96, 140, 192, 255));
}

TEST_F(SpirvConversions, Every7e3CodeDecodesAndEncodes) {
  const Words codes = Codes(1024);
  // Sets the ten bits below the field and the top two bits of the word, so the decoder has to
  // extract just the ten bits starting at bit 10.
  const Words floats =
      Map(codes, [](Value code) { return Float7e3To32((code << 10) | 0xC00003FFu, 10, true); });
  for (const uint32_t code : codes) {
    const int exponent = code >> 7;
    const float mantissa = code & 0x7F;
    // A code has three exponent bits above seven mantissa bits. Exponent 0 has no implied one and
    // counts in steps of 2^-9; 0x180 has exponent 3 and mantissa 0, which is 1.0.
    ASSERT_EQ(floats[code], Bits(exponent == 0 ? std::ldexp(mantissa, -9)
                                               : std::ldexp(1 + mantissa / 128, exponent - 3)));
    ASSERT_EQ(floats[code], Bits(xenos::Float7e3To32(code)));
  }
  EXPECT_EQ(Map(floats, PreClampedFloat32To7e3), codes);
  // Ties go to the even code: 1 + 1/256 lies halfway between 0x180 and 0x181 and gives 0x180,
  // while 1 + 3/256 gives 0x182. 32 and infinity clamp to the largest code, and negative values
  // and NaN give 0.
  EXPECT_THAT(Map(BitsOf({0x1p-10f, 1.00390625f, 1.01171875f, 32, INFINITY, -1, -0.0f, NAN}),
                  UnclampedFloat32To7e3),
              ElementsAre(0, 0x180, 0x182, 0x3FF, 0x3FF, 0, 0, 0));
}

TEST_F(SpirvConversions, Depth20e4RoundsAndRemaps) {
  Words codes = Codes(64);
  // Starts at 0xF00000, which is 1.0. The odd step varies the low bits on the way down, and the
  // condition ends the loop before the unsigned code could wrap. The 64 codes above cover the
  // values with exponent 0.
  for (uint32_t code = 0xF00000; code > 4093; code -= 4093) codes.push_back(code);
  for (const bool remap : {false, true}) {
    const Words floats =
        Map(codes, [&](Value code) { return Depth20e4To32((code << 8) | 0xFF, 8, remap, false); });
    for (size_t i = 0; i < codes.size(); ++i) {
      // Remapping halves the decoded depth, so 0 to 1 becomes 0 to 0.5.
      ASSERT_EQ(floats[i], Bits(xenos::Float20e4To32(codes[i]) * (remap ? 0.5f : 1.0f)));
    }
    // With remap the encoder undoes the halving, so both settings must return the codes they
    // started from.
    EXPECT_EQ(Map(floats, [&](Value word) { return PreClampedDepthTo20e4(word, true, remap); }),
              codes);
  }
  // The shader's encoder agrees with the renderers' own over a sweep of depths and over the values
  // halfway between two normal codes, which the three dropped bits of 100 mark.
  Words depths;
  // Steps through bit patterns and not values, which spreads the samples evenly over the
  // exponents. 2^-20 lies below 2^-14, the smallest normal 20e4 value, so denormal codes are
  // covered too.
  for (uint32_t bits = Bits(0x1p-20f); bits <= Bits(1.0f); bits += 4093) depths.push_back(bits);
  for (uint32_t exponent = 1; exponent < 15; ++exponent) {
    // Mixes even and odd mantissas, since a halfway value may round down for one and up for the
    // other.
    for (const uint32_t mantissa : {0u, 1u, 0x55555u, 0xFFFFEu}) {
      depths.push_back(Bits(xenos::Float20e4To32(exponent << 20 | mantissa)) + 4);
    }
  }
  for (const bool round : {false, true}) {
    Words expected;
    for (const uint32_t word : depths) {
      expected.push_back(xenos::Float32To20e4(std::bit_cast<float>(word), round));
    }
    EXPECT_EQ(Map(depths, [&](Value word) { return PreClampedDepthTo20e4(word, round, false); }),
              expected);
  }

  const auto encode = [&](bool round, bool remap) {
    return Map(BitsOf({0.3f, std::nextafter(0.5f, 0.0f), 0x1p-34f, -0.0f}),
               [&](Value word) { return PreClampedDepthTo20e4(word, round, remap); });
  };
  // 0.3 is 1.2 * 2^-2, so its exponent is 15 - 2 = 0xD and its mantissa, 0.2 * 2^20, is cut to
  // 0x33333.
  EXPECT_THAT(encode(false, false), ElementsAre(0xD33333, 0xDFFFFF, 1, 0));
  // Remapping doubles the input, so 0.3 becomes 0.6 and moves up one exponent. The float just
  // under 0.5 becomes one just under 1, where rounding carries through the mantissa into the
  // exponent and gives 0xF00000.
  EXPECT_THAT(encode(true, true), ElementsAre(0xE33333, 0xF00000, 2, 0));
}

}  // namespace
}  // namespace qor::graphics::spirv
