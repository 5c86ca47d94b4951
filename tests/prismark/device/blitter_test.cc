/*
 * Runs the blitter on a real device and compares the texels and buffer words it leaves with values
 * worked out on the CPU. The fixture's helpers build on one another: a row of floats is uploaded,
 * copied whole into a new target, and read back as reds or as packed depth words. The tests go
 * from rectangles and colour options through scaling, multisampling and depth to writes into a
 * buffer laid out as the guest's memory. Expected values are often exact, so a change of rounding,
 * clamping or order in a shader shows up here.
 */
#include "prismark/device/blitter.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>

#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/texture_util.h"
#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using gfx::Format;
using test::Float4;
using test::Image;
using test::Rgba8;
using Source = Blitter::Source;

// The tolerance is absolute and applies to each component, and a NaN matches nothing. Both sides
// must have the same length, so a row of reds can be compared as well as a colour.
MATCHER_P(IsColor, expected, "") {
  return testing::Value(arg, testing::Pointwise(testing::FloatNear(2e-3f), expected));
}

class Blit : public test::GfxTest {
 protected:
  Blit() { EXPECT_TRUE(blitter_.Initialize(device())); }

  // From the whole source into a whole new target.
  gfx::Ref<gfx::Texture> Copy(gfx::Texture* source, Source kind, const BlitOptions& options = {},
                              Format format = Format::RGBA32_FLOAT, uint32_t stretch = 1) {
    const BlitRect from{0, 0, source->width(), source->height()};
    // Only the width is stretched, so a row stays one texel high.
    const auto target = MakeTarget(from.width * stretch, from.height, format);
    EXPECT_TRUE(blitter_.Copy(context(), source->shader_view(), kind, from, target->target_view(),
                              {0, 0, target->width(), target->height()}, options));
    return target;
  }

  gfx::Ref<gfx::Texture> Row(const std::vector<float>& values, Format format) {
    // Float4 with one value leaves green, blue and alpha at zero; the values travel in red alone.
    return UploadFloats(
        Image<Float4>(values.size(), 1, [&](uint32_t x, uint32_t) { return Float4{values[x]}; }),
        format);
  }

  std::vector<float> Reds(gfx::Texture* texture) {
    std::vector<float> reds;
    for (const Float4& texel : ReadFloats(texture).texels) reds.push_back(texel[0]);
    return reds;
  }

  // Gives one word per texel, with the depth code in the upper 24 bits and the stencil in the
  // lowest 8. The stencil needs a view of its own because a shader reads depth and stencil of one
  // texture through separate views.
  std::vector<uint32_t> Packed(gfx::Texture* depth, bool float24) {
    const auto stencil = depth->CreateView({.stencil = true});
    return Read<uint32_t>(Copy(depth, Source::kDepthStencilPacked,
                               {.stencil = stencil, .float24 = float24}, Format::RGBA8_UNORM))
        .texels;
  }

  Blitter blitter_;
};

TEST_F(Blit, CopiesAndFillsTouchOnlyTheirRectangles) {
  const Image<Rgba8> source(8, 8, [](uint32_t x, uint32_t y) {
    return Rgba8{uint8_t(x), uint8_t(y), 0, 255};
  });
  const auto target = MakeTarget(8, 8);
  const auto copy = [&](Source kind, const BlitRect& to) {
    return blitter_.Copy(context(), Upload(source)->shader_view(), kind, {1, 2, 3, 2},
                         target->target_view(), to);
  };
  EXPECT_TRUE(copy(Source::kColor, {4, 5, 3, 2}));
  // An empty rectangle and a source kind that Copy does not take are both refused. The comparison
  // of the whole target at the end also shows that neither drew anything.
  EXPECT_FALSE(copy(Source::kColor, {0, 0, 0, 8}));
  EXPECT_FALSE(copy(Source::kGamma, {0, 0, 8, 8}));
  // The rectangle starts left of the target, so of its three columns, -1 to 1, only 0 and 1 are
  // filled.
  blitter_.FillColor(context(), target->target_view(), {-1, 0, 3, 1}, {1, 0, 1, 0});
  EXPECT_EQ(Read(target), Image<Rgba8>(8, 8, [&](uint32_t x, uint32_t y) {
              if (x < 2 && y == 0) return Rgba8{255, 0, 255, 0};
              // Unsigned subtraction checks both bounds at once: x = 3 wraps to a huge number and
              // fails just as x = 7 does. The source starts at (1, 2) and lands at (4, 5), hence
              // the offset of 3 both ways.
              return x - 4 < 3 && y - 5 < 2 ? source.at(x - 3, y - 3) : Rgba8{};
            }));
}

TEST_F(Blit, ColourOptionsApplyInTheirOrder) {
  const Float4 wide{40, -40, 0.5f, 0.4f};
  // Red and blue change places before the factor applies: {40, -40, 0.5, 0.4} becomes {0.5, -40,
  // 40, 0.4} and then doubles. In the third row fixed16 limits to 32 before the factor, so 40 ends
  // as 64; the other order would end at 32. The swizzle has three bits for each output, lowest
  // first, where 4 gives zero and 5 gives one: 05403 takes alpha, the already swapped red, 0 and
  // 1.
  const std::tuple<Source, Float4, BlitOptions, Float4> cases[]{
      {Source::kColor, wide, {.swap_red_blue = true, .color_factor = 2}, {1, -80, 80, 0.8f}},
      {Source::kColor, wide, {.float_2_10_10_10 = true}, {31.875f, 0, 0.5f, 1 / 3.0f}},
      {Source::kColor, {NAN, -40, 40, 1}, {.color_factor = 2, .fixed16 = true}, {0, -64, 64, 2}},
      {Source::kScaled, wide, {.swap_red_blue = true, .swizzle = 05403}, {0.4f, 0.5f, 0, 1}},
      {Source::kDepth, wide, {}, {40, 40, 40, 40}},
  };
  for (const auto& [kind, texel, options, expected] : cases) {
    const auto source = Upload(Image<Float4>(1, 1, texel), Format::RGBA32_FLOAT);
    EXPECT_THAT(Read<Float4>(Copy(source, kind, options)).at(0, 0), IsColor(expected));
  }
}

TEST_F(Blit, StretchesBilinearlyOrByTheNearestTexel) {
  const auto ramp = Row({0, 1}, Format::R16_FLOAT);
  // The four new centres fall at 0.25, 0.75, 1.25 and 1.75 in source texels, whose own centres are
  // at 0.5 and 1.5. The outer two are held at the edge values and the inner two mix to 0.25 and
  // 0.75.
  EXPECT_THAT(Reds(Copy(ramp, Source::kScaled, {}, Format::R32_FLOAT, 2)),
              IsColor(Float4{0, 0.25f, 0.75f, 1}));
  const auto depth = Row({0.25f, 0.5f}, Format::D32_FLOAT_S8X24_UINT);
  const std::vector nearest{0.25f, 0.25f, 0.5f, 0.5f};
  // Depth is not mixed, as a value between two surfaces would belong to neither.
  EXPECT_EQ(Reds(Copy(depth, Source::kDepthScaled, {}, Format::R32_FLOAT, 2)), nearest);
  EXPECT_EQ(Reds(Copy(depth, Source::kDepthToDepth, {}, depth->format(), 2)), nearest);
}

TEST_F(Blit, ReadsOneSampleOrTheMeanOfAll) {
  const auto samples =
      device()->CreateTexture({.width = 1,
                               .height = 1,
                               .samples = 4,
                               .format = Format::RGBA16_FLOAT,
                               .bind = gfx::Bind::kShaderResource | gfx::Bind::kRenderTarget});
  for (int i = 0; i < 4; ++i) {
    gfx::FullScreenPass pass;
    // The mask lets each pass write a single sample, so four passes build up one texel holding 5,
    // 15, 25 and 35.
    const std::string text = fmt::format(
        "#version 450\nlayout(location = 0) out vec4 c;"
        "void main() {{ gl_SampleMask[0] = {}; c = vec4({}); }}",
        1 << i, 5 + 10 * i);
    ASSERT_TRUE(pass.Initialize(device(), {"One sample", {text}}));
    pass.Draw(context(), samples->target_view());
  }
  // The limit of 32 applies to each sample before the mean, which gives 19.25. Limiting the mean
  // instead would give 20.
  EXPECT_EQ(Reds(Copy(samples, Source::kColorMsaa, {.samples = 4, .fixed16 = true}))[0],
            (5 + 15 + 25 + 32) / 4.0f);
  EXPECT_EQ(Reds(Copy(samples, Source::kColorMsaa, {.samples = 4, .sample = 2}))[0], 25);
  // Without a sample number the first one is read; a mean of depths is not taken.
  EXPECT_EQ(Reds(Copy(samples, Source::kDepthMsaa))[0], 5);
  EXPECT_EQ(Reds(Copy(samples, Source::kDepthMsaa, {.sample = 3}))[0], 35);
}

TEST_F(Blit, FillsDepthAndStencilApart) {
  const auto depth = MakeTarget(4, 1, Format::D32_FLOAT_S8X24_UINT);
  blitter_.FillDepthStencil(context(), depth->target_view(), {0, 0, 3, 1}, 1.0f, 0x11);
  // An absent value leaves its half alone: the second texel keeps stencil 0x11 under its new
  // depth, and the third keeps depth 1 under its new stencil. The fourth lies outside the first
  // fill and stays at zero.
  blitter_.FillDepthStencil(context(), depth->target_view(), {1, 0, 1, 1}, 0.0f, std::nullopt);
  blitter_.FillDepthStencil(context(), depth->target_view(), {2, 0, 1, 1}, std::nullopt, 0x22);
  EXPECT_THAT(Packed(depth, false), testing::ElementsAre(0xFFFFFF11, 0x11, 0xFFFFFF22, 0));
  // In the 24-bit float form 1.0 is 0xF00000, not the highest code.
  EXPECT_THAT(Packed(depth, true), testing::ElementsAre(0xF0000011, 0x11, 0xF0000022, 0));
}

TEST_F(Blit, PackedDepthAgreesWithTheCpuAndComesBackWithTileHalvesSwapped) {
  // One and a quarter tiles at scale 2, so that the last swap points beyond the source.
  std::vector<float> values(200);
  // Falling powers run through many exponents, so the float form is tested on small depths as well
  // as near 1.
  for (size_t x = 0; x < values.size(); ++x) values[x] = std::pow(0.88f, static_cast<float>(x));
  const auto depth = Row(values, Format::D32_FLOAT_S8X24_UINT);
  for (const bool float24 : {true, false}) {
    Image<uint32_t> words(values.size(), 1);
    words.texels = Packed(depth, float24);
    const auto back = Reds(Copy(Upload(words), Source::kPackedToDepth,
                                {.float24 = float24, .tile_scale = 2}, depth->format()));
    for (size_t x = 0; x < values.size(); ++x) {
      const uint32_t code = words.texels[x] >> 8;
      // A tile is 80 wide, 160 at scale 2, and its halves of 80 change places: x = 10 reads 90 and
      // x = 90 reads 10. From 160 on the partner would be at 240 or more, past the row, so the
      // last texel, 199, is read instead.
      const uint32_t swapped = words.texels[x < 160 ? (x + 80) % 160 : 199] >> 8;
      if (float24) {
        ASSERT_EQ(code, xenos::Float32To20e4(values[x], true)) << x;
        ASSERT_EQ(back[x], xenos::Float20e4To32(swapped)) << x;
      } else {
        // The integer form may differ by one code in rounding, while the float form above has to
        // match exactly.
        ASSERT_NEAR(code, values[x] * 16777215.0, 1) << x;
        ASSERT_FLOAT_EQ(back[x], swapped / 16777215.0f) << x;
      }
    }
  }
  // This code lies above 0xF00000, the code of 1.0, and has to come back limited to 1.
  const auto beyond_one = Upload(Image<uint32_t>(1, 1, 0xFFFFFF00));
  EXPECT_EQ(Reds(Copy(beyond_one, Source::kPackedToDepth, {.float24 = true}, depth->format()))[0],
            1);
}

TEST_F(Blit, AFormatWithoutAPipelineIsReportedOnce) {
  const test::LogCapture log;
  const auto color = MakeTarget(1, 1);
  const auto other = MakeTarget(1, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(blitter_.Copy(context(), color->shader_view(), Source::kDepthToDepth, {0, 0, 1, 1},
                               other->target_view(), {0, 0, 1, 1}));
  }
  // Two failed copies, one line. The numbers in it stand for the source kind and the target format
  // of the call, so renumbering either enum changes the text.
  EXPECT_EQ(log.Count("blit: no pipeline for source 7 and target format 28"), 1);
  TakeErrors();
}

// Moves the bytes of a float as the guest's endian mode does, by flipping bits of the byte index.
// The word 0x11223344 stays as it is for 0, and becomes 0x22114433 for 1, 0x44332211 for 2 and
// 0x33441122 for 3. Larger modes would read past the table.
uint32_t InGuestOrder(float value, uint32_t endian) {
  auto bytes = std::bit_cast<std::array<uint8_t, 4>>(value);
  const uint32_t flip = std::array{0, 1, 3, 2}[endian];
  return std::bit_cast<uint32_t>(
      std::array{bytes[0 ^ flip], bytes[1 ^ flip], bytes[2 ^ flip], bytes[3 ^ flip]});
}

TEST_F(Blit, MirrorWritesLandWhereTheGuestExpectsThemAndNowhereElse) {
  constexpr uint32_t kWords = 1 << 15, kUntouched = 0xDEADBEEF;
  const Image<Float4> picture(80, 70, [](uint32_t x, uint32_t y) {
    return Float4{x + 0.123f, y + 0.456f, x * y + 0.789f, -1.1f};
  });
  const auto source = device()->CreateTexture({.type = gfx::TextureType::k2DArray,
                                               .width = 80,
                                               .height = 70,
                                               .depth_or_layers = 2,
                                               .format = Format::RGBA32_FLOAT});
  // The picture goes into the second layer, so a write that reads the first one does not match.
  context()->UpdateTexture(source, {.layer = 1}, gfx::TextureData{gfx::AsBytes(picture.texels)});

  const Blitter::MirrorWrite cases[]{
      {0x1004, 40, 35, 48, 36, false, 0, 2, 2, 1},
      {0x1000, 40, 35, 48, 36, true, 1, 2, 2, 1},
      {0x2000, 40, 35, 40, 37, true, 2, 2, 2, 1},
      {0x1000, 40, 35, 64, 38, true, 3, 1, 2, 1},
      {0x1000, 70, 1, 32, 36, false, 2, 1, 1, 1},              // Wider than its pitch.
      {kWords * 4 - 1000, 40, 35, 40, 38, false, 2, 2, 2, 1},  // Beyond the end.
  };
  for (Blitter::MirrorWrite write : cases) {
    std::vector<uint32_t> expected(kWords, kUntouched);
    // A fresh buffer of marker words for each case makes a stray write visible wherever it lands.
    const auto mirror = UploadBuffer(expected);
    ASSERT_TRUE(blitter_.WriteToMirror(context(), source->shader_view(), mirror, write));
    // The formats used, 36 to 38, are consecutive and have 4, 8 and 16 bytes a texel, so this
    // gives 2, 3 and 4. A case with another format needs its own size here.
    const uint32_t log2 = write.format - 34;
    for (uint32_t i = 0; i < write.width * write.height; ++i) {
      const uint32_t x = i % write.width, y = i / write.width;
      const uint32_t offset =
          write.tiled ? qor::graphics::texture_util::GetTiledOffset2D(x, y, write.pitch, log2)
                      : (y * write.pitch + x) << log2;
      // Samples at the centre of the written texel: at scale 2, x = 0 reads source texel 1 and x =
      // 39 reads 79, the last.
      const Float4& texel = picture.at((x + 0.5f) * write.scale_x, (y + 0.5f) * write.scale_y);
      for (uint32_t c = 0, word = (write.address + offset) / 4; c < (1u << log2) / 4; ++c, ++word) {
        // The last case has 1000 bytes left at 16 a texel, which is 62 texels and a half. The two
        // words of the cut texel that still fit are written and the rest is dropped.
        if (word < kWords) expected[word] = InGuestOrder(texel[c], write.endian);
      }
    }
    EXPECT_TRUE(ReadBuffer(mirror) == expected) << write.address << " " << write.format;
    // The case is held by copy, so this format, which has to be refused, does not leak into the
    // table.
    write.format = 26;
    EXPECT_FALSE(blitter_.WriteToMirror(context(), source->shader_view(), mirror, write));
  }
}

}  // namespace
}  // namespace prismark
