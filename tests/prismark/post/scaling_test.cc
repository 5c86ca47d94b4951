/*
 * Checks enlarging and sharpening by measuring pictures instead of comparing them with stored
 * ones. The fixture uploads a grey picture, lets one filter draw it into part of a larger target,
 * and hands back that part, or nothing if the filter declined. A chart rendered at full size
 * serves as the truth, and a plain bilinear enlargement on the CPU as the mark to beat. Log lines
 * tell which passes ran.
 */
#include "prismark/post/scaling.h"

#include "tests/prismark/post/charts.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using namespace test;
using Filter = Scaling::Filter;
using Sizes = std::vector<Scaling::Size>;

// Rings and slanted bars.
float Chart(float x, float y) {
  // Rings repeat every 22 pixels and bars every 26, and half of each period is light, so a ring is
  // 11 pixels wide.
  const float wave = x < 96 ? std::hypot(x - 48, y - 48) / 22 : (x + 0.45f * y) / 26;
  return std::fmod(wave, 1.0f) < 0.5f ? kLight : kDark;
}

// The reference enlargement. A target pixel's centre is mapped into the source, less half a pixel
// as texels are counted from their centres. From 128 to 192 pixels, x = 0 gives -0.17, clamped to
// 0, and x = 191 gives 127.17, clamped to 126.999, so that the right neighbour is at most texel
// 127.
Grey Bilinear(const Grey& in, uint32_t width, uint32_t height) {
  return Grey(width, height, [&](uint32_t x, uint32_t y) {
    const float u = std::clamp((x + 0.5f) * in.width / width - 0.5f, 0.0f, in.width - 1.001f);
    const float v = std::clamp((y + 0.5f) * in.height / height - 0.5f, 0.0f, in.height - 1.001f);
    const auto row = [&](uint32_t at) {
      return std::lerp(in.at(u, at), in.at(u + 1, at), u - std::floor(u));
    };
    return std::lerp(row(v), row(v + 1), v - std::floor(v));
  });
}

class Scale : public GfxTest {
 protected:
  Scale() { blitter_.Initialize(device()); }

  // From the corner of a larger texture, into a target with bars that must stay black.
  std::optional<Grey> Apply(Filter filter, float sharpness, const Grey& picture, uint32_t width,
                            uint32_t height) {
    EXPECT_TRUE(scaling_.Initialize(device(), filter, sharpness));
    // A bilinear blit blends in what lies beside its rectangle.
    const uint32_t spare = filter == Filter::kBilinear ? 0 : 3;
    // The spare texels at the right and below are 9, far brighter than a picture, so a filter that
    // reads past the picture's size shows up as an error at its border.
    const auto source = UploadGrey(
        *this, Grey(picture.width + spare, picture.height + spare, [&](uint32_t x, uint32_t y) {
          return x < picture.width && y < picture.height ? picture.at(x, y) : 9.0f;
        }));
    const auto target = MakeTarget(width + 8, height + 4, gfx::Format::RGBA16_FLOAT);
    if (!scaling_.Apply(context(), blitter_, source->shader_view(), picture.width, picture.height,
                        target->target_view(), {5, 2, width, height})) {
      return std::nullopt;
    }
    // Takes the drawn rectangle out of the target and leaves 0 in its place. What remains are the
    // bars, 5 and 3 pixels wide at the sides and 2 high above and below, whose maximum must be 0.
    Grey bars = ReadGrey(*this, target);
    const Grey drawn(width, height, [&](uint32_t x, uint32_t y) {
      return std::exchange(bars.at(x + 5, y + 2), 0);
    });
    EXPECT_EQ(std::ranges::max(bars.texels), 0);
    return drawn;
  }

  LogCapture log_;
  Blitter blitter_;
  Scaling scaling_;
};

TEST(ScalingSteps, EnlargeByAtMostTwoInEqualRatios) {
  // A ratio of 3 takes two steps of its square root, 1.732: 1280 becomes 2217 and 720 becomes
  // 1247. Exactly 2 still fits one step. An equal size, or one side that shrinks, gives no steps.
  EXPECT_EQ(Scaling::Steps({1280, 720}, {3840, 2160}), (Sizes{{2217, 1247}, {3840, 2160}}));
  EXPECT_EQ(Scaling::Steps({1280, 720}, {2560, 1440}), (Sizes{{2560, 1440}}));
  EXPECT_EQ(Scaling::Steps({1280, 720}, {1280, 720}), Sizes{});
  EXPECT_EQ(Scaling::Steps({1280, 720}, {2560, 719}), Sizes{});
}

TEST_F(Scale, EnlargedChartsAreNearerToTheOriginalThanBilinearOnes) {
  const Grey truth = Render(Chart, 192, 96, 4);
  // A factor of 1.5 fits one pass, while 3 needs two. For the bilinear filter, a factor of 2
  // expects CAS to scale by itself, and 3 a bilinear pass before it.
  const std::tuple<Filter, float, float, const char*> cases[]{
      {Filter::kFsr, 0, 1.5f, "AMD FSR 1: 1 EASU pass"},
      {Filter::kFsr, -1, 3, "AMD FSR 1: 2 EASU passes, RCAS"},
      {Filter::kNis, 0, 1.5f, "Image Scaling: 1 NVScaler pass"},
      {Filter::kNis, -1, 3, "Image Scaling: 2 NVScaler passes"},
      {Filter::kBilinear, 0.5f, 2, "bilinear: CAS, scaling"},
      {Filter::kBilinear, 1, 3, "bilinear: bilinear, then CAS"},
  };
  for (const auto& [filter, sharpness, factor, passes] : cases) {
    const Grey small = Render(Chart, 192 / factor, 96 / factor, 6, factor);
    // The filter's error as a share of the bilinear one: below 1 is nearer to the truth. FSR and
    // NIS have to remove a fifth of the error, the sharpened bilinear filter just a hundredth.
    const double left = Distance(Apply(filter, sharpness, small, 192, 96).value(), truth) /
                        Distance(Bilinear(small, 192, 96), truth);
    EXPECT_LT(left, filter == Filter::kBilinear ? 0.99 : 0.8) << passes;
    EXPECT_TRUE(log_.Has(passes));
  }
}

TEST_F(Scale, SharpenersSteepenAnEdgeAsSharpnessRisesAndLeaveFlatAreasAlone) {
  const Grey soft(40, 40, [](uint32_t x, uint32_t) {
    // For x below 17 the unsigned difference wraps, but as an int it is negative and clamps to 0.
    // The ramp thus runs from 0.3 at x = 17 to 0.7 at x = 22.
    return std::array{0.3f, 0.34f, 0.44f, 0.56f, 0.66f, 0.7f}[std::clamp<int>(x - 17, 0, 5)];
  });
  for (const Filter filter : {Filter::kBilinear, Filter::kFsr, Filter::kNis}) {
    // Starts from the unsharpened rise, 0.66 - 0.34 = 0.32, so even the lowest sharpness has to
    // steepen the edge.
    float last_rise = soft.at(21, 20) - soft.at(18, 20);
    for (const float sharpness : {0.2f, 0.6f, 1.0f}) {
      const Grey sharp = Apply(filter, sharpness, soft, 40, 40).value();
      const float rise = sharp.at(21, 20) - sharp.at(18, 20);
      EXPECT_GT(rise, last_rise) << Scaling::FilterName(filter);
      last_rise = rise;
      EXPECT_LT(ChangeInFlatAreas(soft, sharp, 1), 1e-3);
    }
  }
}

TEST_F(Scale, DeclinesWhatIsTheCallersToDraw) {
  const Grey picture(8, 8, 0.5f);
  EXPECT_FALSE(Apply(Filter::kBilinear, -1, picture, 16, 16));
  for (const Filter filter : {Filter::kFsr, Filter::kNis}) {
    EXPECT_FALSE(Apply(filter, 0, picture, 8, 8));
    EXPECT_FALSE(Apply(filter, 1, picture, 16, 7));
    EXPECT_TRUE(Scaling::Supported(device(), filter));
  }
  // Read before the first call that draws, so it shows that the refusals above were not counted.
  EXPECT_EQ(scaling_.TakeApplied(), 0u);
  EXPECT_TRUE(Apply(Filter::kBilinear, 1, picture, 6, 6));
  EXPECT_FALSE(Scaling::Supported(device(), Filter::kBilinear));
  EXPECT_EQ(Scaling::ParseFilter("FSR"), Filter::kBilinear);
  EXPECT_TRUE(log_.Has("scaling \"FSR\" unknown: bilinear"));
}

TEST_F(Scale, DeclinesWhenAPassHasNoPipeline) {
  scaling_.Initialize(device(), Filter::kFsr, 1);
  const auto source = MakeTarget(8, 8);
  const auto no_color = MakeTarget(16, 16, gfx::Format::D32_FLOAT_S8X24_UINT);
  // The second try has to fail as well, yet without a second line in the log.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(scaling_.Apply(context(), blitter_, source->shader_view(), 8, 8,
                                no_color->target_view(), {0, 0, 16, 16}));
  }
  EXPECT_EQ(log_.Count("Prismark FSR 1 RCAS: no pipeline"), 1);
  TakeErrors();
}

}  // namespace
}  // namespace prismark
