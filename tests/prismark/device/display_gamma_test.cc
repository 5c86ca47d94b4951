#include "prismark/device/display_gamma.h"

#include "tests/support/gfx/gfx_test.h"
#include "tests/support/gpu/refusing_graphics.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using namespace qor::system;
using test::Float4;

class GraphicsWithRamp final : public test::RefusingGraphics {
 public:
  // The ramp is filled in even when the answer is false, so the caller must go by the answer.
  bool GetGammaRamp(GammaRamp& out) override {
    out = ramp;
    return reports;
  }

  GammaRamp ramp;
  bool reports = true;
};

// No two channels, and no two neighbouring entries, are alike.
uint32_t Entry(uint32_t input, uint32_t channel) { return (input * 37 + channel * 300) % 1024; }
// Base and delta share a word, 16 bits each, and fit: at most 64900 and 3316. Together they pass
// full level in the last blue segment, which tests the limit at 1.
uint32_t Base(uint32_t segment, uint32_t channel) { return segment * 500 + channel * 700; }
uint32_t Delta(uint32_t segment, uint32_t channel) { return 300 + segment * 8 + channel * 1000; }

class Gamma : public test::GfxTest {
 protected:
  Gamma() {
    blitter_.Initialize(device());
    for (uint32_t c = 0; c < 3; ++c) {
      // Ten bits a channel, with red at bit 20, green at 10 and blue at 0.
      for (uint32_t i = 0; i < 256; ++i) graphics_.ramp.table[i] |= Entry(i, c) << (20 - 10 * c);
      for (uint32_t i = 0; i < 128; ++i) graphics_.ramp.pwl[i][c] = Base(i, c) | Delta(i, c) << 16;
    }
  }

  // A grey ramp with every one of so many levels.
  gfx::TextureView* Apply(uint32_t levels, uint32_t guest_format) {
    const auto front = Upload(test::Image<Float4>(levels, 1,
                                                  [&](uint32_t x, uint32_t) {
                                                    // Needs at least two levels, or it divides by zero.
                                                    // Blue is left at 0 and the level put in alpha; the
                                                    // swizzle, read from its lowest digit, takes blue
                                                    // from alpha, so ignoring it would fail the blue
                                                    // channel.
                                                    const float v = x / (levels - 1.0f);
                                                    return Float4{v, v, 0, v};
                                                  }),
                              gfx::Format::RGBA32_FLOAT);
    return gamma_.Apply(context(), blitter_, front->shader_view(), levels, 1, guest_format,
                        /*swizzle=*/02310);
  }

  test::LogCapture log_;
  GraphicsWithRamp graphics_;
  Blitter blitter_;
  DisplayGamma gamma_;
};

TEST_F(Gamma, EveryInputFollowsTheRampOfItsFormat) {
  ASSERT_TRUE(gamma_.Initialize(device(), &graphics_));
  const auto table = ReadFloats(Apply(256, 6));
  const auto piecewise = ReadFloats(Apply(1024, 54));
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint32_t i = 0; i < 256; ++i) ASSERT_NEAR(table.at(i, 0)[c], Entry(i, c) / 1023.0, 5e-4);
    for (uint32_t i = 0; i < 1024; ++i) {
      // The 1024 levels make 8 steps in each of 128 segments. For red, i = 12 is step 4 of segment
      // 1: (500 + 4 * 308 / 8) / 65472 = 0.00999.
      const double level = (Base(i / 8, c) + i % 8 * Delta(i / 8, c) / 8.0) / 65472;
      ASSERT_NEAR(piecewise.at(i, 0)[c], std::min(level, 1.0), 5e-4);
    }
  }
  EXPECT_EQ(table.at(0, 0)[3], 1);
}

TEST_F(Gamma, TheRampIsUploadedOnlyWhenItChanges) {
  ASSERT_TRUE(gamma_.Initialize(device(), &graphics_));
  Apply(2, 6);
  graphics_.ramp.version = 1;
  Apply(2, 6);
  EXPECT_EQ(log_.Count("display gamma ramp at its default"), 1);
  EXPECT_FALSE(log_.Has("written by the guest"));
  graphics_.ramp.version = 2;
  graphics_.ramp.table[0] = 1023 << 20;
  Apply(2, 6);
  graphics_.reports = false;
  // Input 0 gave red 0 under the first ramp, so the 1 shows that the last ramp taken up stays in
  // use when none is reported.
  EXPECT_EQ(ReadFloats(Apply(2, 6)).at(0, 0)[0], 1);
  EXPECT_EQ(log_.Count("written by the guest (version 2)"), 1);
  EXPECT_EQ(log_.Count("256-entry gamma table"), 1);

  // Initialize fails while no ramp is reported, and Apply then returns null although it worked
  // before.
  EXPECT_FALSE(gamma_.Initialize(device(), &graphics_));
  EXPECT_EQ(Apply(2, 6), nullptr);
}

}  // namespace
}  // namespace prismark
