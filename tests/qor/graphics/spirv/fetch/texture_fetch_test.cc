// Every texel holds its own place (x, y, z or layer or face, level), plus 100 in the signed view,
// so a sample tells where it was taken.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "qor/graphics/guest/fetch_constants.h"
#include "tests/support/spirv/shader_runner.h"
#include "tests/support/spirv/texture.h"

namespace qor::graphics {
namespace {

using test::Float4;
using xenos::DataDimension;
using xenos::FetchOpDimension;
using TextureConstant = xenos::yu_gpu_texture_fetch_t;

// An odd constant past the first words of the packed signs and swizzles.
constexpr uint32_t kConstant = 21;
// The translated shader moves its coordinates by this part of a texel, so linear results and
// weights carry it. For example, 0.5 across 16 texels is 8, less half a texel for linear filtering
// is 7.5, and 7.5 + 3/2048 is what comes back.
constexpr float kNudge = 3.0f / 2048.0f;

auto IsNear(const Float4& expected, float tolerance = 1e-4f) {
  return testing::Pointwise(testing::FloatNear(tolerance), expected);
}

// One fetch and what it must return. Components left out of `input` and `expected` are 0.
struct Case {
  const char* text;  // Reads r1 and writes r2; `tf` stands for the constant.
  Float4 input;
  Float4 expected;
};

// Runs fetches through one constant against three textures, each with an unsigned and a signed
// copy. A test sets `constant_`, the signs and `runner_.config` before it calls Prepare, Shade or
// Check, because the constant is copied and the shader translated at that moment.
class TextureFetchTest : public testing::Test {
 protected:
  TextureFetchTest() {
    AddViews(FetchOpDimension::k2D, {VK_IMAGE_VIEW_TYPE_2D_ARRAY, {16, 8, 4}, 4});
    AddViews(FetchOpDimension::k3DOrStacked, {VK_IMAGE_VIEW_TYPE_3D, {8, 16, 2}, 4});
    AddViews(FetchOpDimension::kCube, {VK_IMAGE_VIEW_TYPE_CUBE, {8, 8, 6}, 1});
    // Looks up the texture for each view that the translation binds. A dimension without a texture
    // makes at() throw.
    runner_.image_for = [this](SpirvShader::TextureBinding binding) {
      return views_.at(Key(+binding.is_signed, binding.dimension)).view();
    };
    // The magnification filter alone picks the sampler, so a fetch that asks for linear
    // minification only still gets the point sampler.
    runner_.sampler_for = [this](SpirvShader::SamplerBinding binding) {
      return (binding.mag_filter == xenos::TextureFilter::kLinear ? linear_ : point_).get();
    };
    UseLayers();
  }

  // Doubling the dimension leaves the lowest bit for the sign, so no two views share a key.
  static uint32_t Key(bool is_signed, FetchOpDimension dimension) {
    return static_cast<uint32_t>(dimension) * 2 + is_signed;
  }

  void AddViews(FetchOpDimension dimension, const test::TextureInfo& info) {
    for (const bool is_signed : {false, true}) {
      views_.try_emplace(Key(is_signed, dimension), runner_.device(), info, [&](Float4 place) {
        for (float& component : place) component += is_signed ? 100.0f : 0.0f;
        return place;
      });
    }
  }

  // The fields hold each size less one: 15, 7 and 3 mean 16 x 8 texels in 4 layers, as in the 2D
  // array above. Assigning a whole constant also clears any bias, exponent or filter set before.
  void UseLayers() {
    constant_ =
        TextureConstant{.size = 15 | 7 << 13 | 3 << 26, .dimension = DataDimension::k2DOrStacked};
  }
  // A volume's size is packed at other bit places: 7, 15 and 1 mean 8 x 16 x 2.
  void UseVolume() {
    constant_ = TextureConstant{.size = 7 | 15 << 11 | 1 << 22, .dimension = DataDimension::k3D};
  }
  void UseCube() {
    constant_ = TextureConstant{.size = 7 | 7 << 13 | 5 << 26, .dimension = DataDimension::kCube};
  }
  // Signs take a byte for each constant, four to a word, so constant 21 has the second byte of
  // word 5. The other three constants of that word are cleared.
  void SetSigns(uint32_t signs) { runner_.system.texture_swizzled_signs[5] = signs << 8; }

  // Wraps a fetch so that r1 starts as c0 and r2 ends in `output`.
  std::string Prepare(std::string text, const char* output) {
    // A texture constant takes six words, so this one starts at word 126.
    std::ranges::copy(ToWords(constant_), &runner_.fetch_constants[6 * kConstant]);
    // The number goes after the last ", tf", so a text may hold other instructions but just one
    // fetch that needs the constant.
    text.insert(text.rfind(", tf") + 4, std::to_string(kConstant));
    return fmt::format("mov r1, c0; {}; mov {}, r2", text, output);
  }

  // r0 runs from 0 to 1 over the target.
  std::vector<Float4> Shade(const char* text, VkExtent2D extent) {
    return runner_.Shade(
        test::TranslatePixelShader(runner_.config, Prepare(text, "oC0"), {.interpolator_mask = 1}),
        extent);
  }

  // Of 4 x 4 pixels, the first.
  void Check(std::initializer_list<Case> cases, float tolerance = 1e-4f) {
    for (const Case& row : cases) {
      // In the 4 x 4 target, r0 is 0.125 in x and y at the first pixel and grows by 0.25 a pixel,
      // which the level tests build on.
      runner_.pixel_constants[0] = row.input;
      EXPECT_THAT(Shade(row.text, {4, 4})[0], IsNear(row.expected, tolerance)) << row.text;
    }
  }

  // Declared before the textures and samplers, which are made on its device and so must be
  // destroyed before it.
  test::ShaderRunner runner_;
  TextureConstant constant_;
  std::map<uint32_t, test::Texture> views_;
  ui::vulkan::Unique<VkSampler> point_ = test::MakeSampler(runner_.device(), false);
  ui::vulkan::Unique<VkSampler> linear_ = test::MakeSampler(runner_.device(), true);
};

// With nearest filtering, 0.5 and 0.25 of 16 x 8 give texel (8, 2), and 0.6 of 4 layers is 2.4, so
// layer 2. Offsets are added in texels before rounding down: 0.25 of 8 rows plus 1.5 is 3.5, so
// row 3.
TEST_F(TextureFetchTest, FindsTheTexelInEveryKindOfTexture) {
  Check({
      {"tfetch2D r2, r1.xyz, tf", {0.5f, 0.25f, 0.6f}, {8, 2, 2, 0}},
      {"tfetch2D r2.y1x0, r1.wzx, tf, OffsetX=-2, OffsetY=1.5", {0, 0, 0.25f, 0.5f}, {3, 1, 6, 0}},
      {"tfetch2D r2, r1, tf, UnnormalizedTextureCoords=true, OffsetX=1", {5, 7}, {6, 7, 0, 0}},
      {"tfetch2D r2, r1, tf, MagFilter=linear", {0.5f, 0.25f}, {7.5f + kNudge, 1.5f + kNudge}},
      {"tfetch3D r2, r1, tf, OffsetZ=1", {0.5f, 0.25f, 0.5f}, {8, 2, 3, 0}},
      {"tfetch3D r2, r1, tf, UnnormalizedTextureCoords=true", {3, 4, 1.9f}, {3, 4, 1, 0}},
  });
  UseVolume();
  Check({
      {"tfetch3D r2, r1, tf, OffsetY=2, OffsetZ=1", {0.5f, 0.25f, 0.25f}, {4, 6, 1, 0}},
      {"tfetch3D r2, r1, tf, UnnormalizedTextureCoords=true", {3, 12, 0.9f}, {3, 12, 0, 0}},
  });
  // The size of a 1D texture is its width less one, and the row of the 2D view is 0 whatever r1
  // holds in y.
  constant_ = TextureConstant{.size = 15};
  Check({{"tfetch1D r2, r1.x, tf, OffsetX=3", {0.25f, 0.9f, 0.9f}, {7, 0, 0, 0}}});
  UseCube();
  // Cube coordinates run from 1 to 2 over a face, so 1.25 of 8 texels is texel 2. The face is held
  // between 0 and 5: 7.3 gives face 5 and -2 gives face 0.
  Check({
      {"tfetchCube r2, r1, tf, OffsetX=1, OffsetZ=1", {1.25f, 1.75f, 2}, {3, 6, 3, 0}},
      {"tfetchCube r2, r1, tf", {1.25f, 1.75f, 7.3f}, {2, 6, 5, 0}},
      {"tfetchCube r2, r1, tf", {1.25f, 1.75f, -2}, {2, 6, 0, 0}},
  });
}

TEST_F(TextureFetchTest, TheCubeOperationFindsTheTexelThatADirectionGivesInGlsl) {
  UseCube();
  // The cube instruction leaves the two face coordinates in r1.yx, twice the major axis in z and
  // the face in w. Dividing by the absolute z gives -0.5 to 0.5, and adding 1.5 from c1 moves that
  // to the fetch's range of 1 to 2.
  constexpr const char* kGuest =
      "cube r1, r1.zzxy, r1.yxzz; rcp r3.x, r_abs[1].z; mad r1.xy, r1, r3.x, c1.x;"
      "tfetchCube r2, r1.yxw, tf";
  // Borrows the translation's bindings: two views, then the sampler.
  test::SpirvModule plain =
      test::CompileTestGlsl(test::GlslStage::kFragment, runner_.ConstantsDefinition() + R"(
      layout(set = 1, binding = 2) CONSTANTS Constants { vec4 direction; };
      layout(set = 3, binding = 0) uniform textureCube image;
      layout(set = 3, binding = 2) uniform sampler point;
      layout(location = 0) out vec4 color;
      void main() { color = texture(samplerCube(image, point), direction.xyz); })");
  const test::SpirvModule guest =
      test::TranslatePixelShader(runner_.config, Prepare(kGuest, "oC0"));
  plain.shader = guest.shader;
  runner_.pixel_constants[1] = {1.5f};
  for (uint32_t face = 0; face < 6; ++face) {
    runner_.pixel_constants[0] = {0.3f, -0.6f, 0.85f};
    // Faces come in pairs for x, y and z, the positive one first. A length of 1 exceeds the other
    // components, so it decides the face.
    runner_.pixel_constants[0][face / 2] = face % 2 ? -1.0f : 1.0f;
    const Float4 texel = runner_.Shade(guest)[0];
    EXPECT_EQ(texel[2], face);
    // Exact equality works because both shaders sample the nearest texel.
    EXPECT_EQ(texel, runner_.Shade(plain)[0]);
  }
}

TEST_F(TextureFetchTest, FiltersAsGlslSamplingTheSameImages) {
  struct Case {
    std::function<void()> use_texture;
    const char* fetch;
    const char* image_type;  // Of GLSL, after "texture" and "sampler".
    // Of the translation's unsigned view and its sampler, which the GLSL shader borrows.
    uint32_t image_binding;
    uint32_t sampler_binding;
    const char* coordinates;  // Of `c`, which holds the fetch's coordinates and level.
  };
  // A 3D fetch binds the 2D views at 0 and 1 as well, so its volume is at 2 and its sampler at 4.
  // GLSL wants a layer number, so the array row scales z by 4 and rounds down.
  const Case kCases[] = {
      {[&] { constant_ = TextureConstant{.size = 15}; }, "tfetch1D r2, r1.x, tf", "2DArray", 0, 2,
       "vec3(c.x, 0.0, 0.0)"},
      {[&] { UseLayers(); }, "tfetch2D r2, r1.xyz, tf", "2DArray", 0, 2,
       "vec3(c.xy, floor(c.z * 4.0))"},
      {[&] { UseVolume(); }, "tfetch3D r2, r1.xyz, tf", "3D", 2, 4, "c.xyz"},
  };
  constexpr Float4 kInputs[] = {{0.3f, 0.55f, 0.3f, 0},
                                {0.71f, 0.2f, 0.8f, 1},
                                {0.05f, 0.93f, 0.55f, 1},
                                {0.5f, 0.5f, 0.1f, 2}};
  for (const Case& row : kCases) {
    // Has to come before Prepare, which copies the constant.
    row.use_texture();
    // With the computed level off, the register's level is the whole level, as in textureLod.
    const std::string fetch = fmt::format(
        "setTexLOD r1.w; {}, MagFilter=linear, MinFilter=linear, UseComputedLOD=false, "
        "UseRegisterLOD=true",
        row.fetch);
    const test::SpirvModule guest =
        test::TranslatePixelShader(runner_.config, Prepare(fetch, "oC0"));
    test::SpirvModule plain = test::CompileTestGlsl(
        test::GlslStage::kFragment,
        runner_.ConstantsDefinition() + fmt::format(R"(
            layout(set = 1, binding = 2) CONSTANTS Constants {{ vec4 c; }};
            layout(set = 3, binding = {}) uniform texture{} image;
            layout(set = 3, binding = {}) uniform sampler smooth_sampler;
            layout(location = 0) out vec4 color;
            void main() {{ color = textureLod(sampler{}(image, smooth_sampler), {}, c.w); }})",
                                                    row.image_binding, row.image_type,
                                                    row.sampler_binding, row.image_type,
                                                    row.coordinates));
    plain.shader = guest.shader;
    // Within the guest's nudge of 3/2048 texel and the driver's subtexel precision.
    for (const Float4& input : kInputs) {
      runner_.pixel_constants[0] = input;
      EXPECT_THAT(runner_.Shade(guest)[0], IsNear(runner_.Shade(plain)[0], 0.01f))
          << row.fetch << " at " << testing::PrintToString(input);
    }
  }
}

TEST_F(TextureFetchTest, ChoosesTheLevelFromGradientsOrExplicitly) {
  // A pixel spans 4 texels across and 2 down, which is level 2.
  Check({
      {"tfetch2D r2.w000, r0, tf", {}, {2}},
      {"tfetch2D r2.w000, r0, tf, LODBias=1", {}, {3}},
      {"tfetch2D r2.w000, r0, tf, UseComputedLOD=false, LODBias=1", {}, {1}},
      {"setTexLOD r1.y; tfetch2D r2.w000, r0, tf, UseRegisterLOD=true", {0, -2}, {0}},
      {"setGradientH r1.xww; setGradientV r1.wyw; tfetch2D r2.w000, r0, tf, "
       "UseRegisterGradients=true",
       {0.125f, 0.125f},
       {1}},
      {"setGradientH r1.xww; setGradientV r1.wyw;"
       "tfetch2D r2.w000, r0, tf, UseRegisterGradients=true, UnnormalizedTextureCoords=true",
       {1, 8},
       {3}},
      {"tfetch3D r2.w000, r0, tf", {}, {2}},
      {"mul r1, r0.xyyx, r1; add r1.xy, r1.xy, r1.zw; getGradients r2, r1, tf",
       {4, 8, 12, 16},
       {1, 3, 4, 2}},
  });
  Check({{"getCompTexLOD2D r2, r0, tf", {}, {2}}, {"getCompTexLOD3D r2, r0, tf", {}, {2}}}, 0.1f);

  // The constant's bias moves the level and leaves the values alone.
  constant_.lod_bias = -32;
  Check({{"tfetch2D r2, r0.xyz, tf", {}, {1, 0, 0, 1}}});
  runner_.vertex_constants[0] = {0.5f, 0.5f, 0, 3};
  // A vertex shader has no neighbouring pixels to compute a level from, so the register gives 3,
  // which the bias lowers to 2.
  EXPECT_THAT(runner_.Evaluate(
                  Prepare("setTexLOD r1.w; tfetch2D r2, r1, tf, UseRegisterLOD=true", "o0"))[0],
              IsNear({2, 1, 0, 2}));

  UseVolume();
  // Scaling x by 0.5 and y by 2 makes a pixel span 1 texel of 8 across and 8 of 16 down, which is
  // level 3.
  Check({{"mul r1, r0, r1; getCompTexLOD3D r2, r1, tf", {0.5f, 2}, {3}}}, 0.1f);
}

TEST_F(TextureFetchTest, AsksTheSignedViewForTheLevelOnlyWhenEveryComponentIsSigned) {
  // Four times as large as the unsigned views, so that their levels differ by 2.
  const auto place = [](const Float4& texel) { return texel; };
  const test::Texture layers(runner_.device(), {VK_IMAGE_VIEW_TYPE_2D_ARRAY, {64, 32, 4}, 1},
                             place);
  const test::Texture volume(runner_.device(), {VK_IMAGE_VIEW_TYPE_3D, {32, 64, 8}, 1}, place);
  // Copied before the replacement below, which still passes unsigned bindings on to it.
  const auto views = runner_.image_for;
  runner_.image_for = [&](SpirvShader::TextureBinding binding) {
    if (!binding.is_signed) return views(binding);
    return binding.dimension == FetchOpDimension::k2D ? layers.view() : volume.view();
  };
  constexpr struct {
    uint32_t signs;  // From x: two bits a component.
    bool is_signed;
  } kSigns[] = {{0x55, true},  {0x54, false}, {0x15, false},
                {0x00, false}, {0xAA, false}, {0xFF, false}};
  for (const auto& row : kSigns) {
    SCOPED_TRACE(testing::Message() << "signs " << row.signs);
    SetSigns(row.signs);
    // The signed images have a single level, so the expected 4 and 5 also show that the result is
    // not limited to the levels that exist.
    const float more = row.is_signed ? 2 : 0;
    UseLayers();
    Check({{"getCompTexLOD2D r2, r0, tf", {}, {2 + more}},
           {"getCompTexLOD3D r2, r0, tf", {}, {2 + more}}},
          0.1f);
    UseVolume();
    Check({{"mul r1, r0, r1; getCompTexLOD3D r2, r1, tf", {0.5f, 2}, {3 + more}}}, 0.1f);
  }
}

TEST_F(TextureFetchTest, BlendsTheLayersOfAStackWhenItsFilterIsLinear) {
  // Once nudged, z is 2.75 layers. Blending counts from layer centres, so 2.75 - 0.5 = 2.25 mixes
  // a quarter of layer 3 into layer 2, while nearest rounds down to 2.
  constexpr Float4 kPlace{0, 0, (2.75f - kNudge) / 4};
  constexpr Float4 kBlended{0, 0, 2.25f}, kNearest{0, 0, 2};
  // A constant coordinate has no gradient, which counts as magnification, as does turning the
  // computed level off. The fourth row's gradient of about 2.75 layers selects the minification
  // filter without changing the level.
  Check({
      {"tfetch3D r2, r1, tf, VolMagFilter=linear, VolMinFilter=linear", kPlace, kBlended},
      {"tfetch3D r2, r1, tf, VolMagFilter=point, VolMinFilter=point", kPlace, kNearest},
      {"tfetch3D r2, r1, tf, VolMagFilter=point, VolMinFilter=linear", kPlace, kNearest},
      {"setGradientH r1.xxz; tfetch3D r2, r1, tf, VolMagFilter=point, VolMinFilter=linear,"
       "UseRegisterGradients=true",
       kPlace, kBlended},
      {"tfetch3D r2, r1, tf, VolMinFilter=linear, UseComputedLOD=false", kPlace, kNearest},
  });
  // A fetch that names no filter takes the constant's: linear when magnified, and still point when
  // the gradient minifies.
  constant_.vol_mag_filter = 1;
  SetSigns(0b00'00'00'01);
  Check({{"tfetch3D r2, r1, tf", kPlace, {100, 0, 2.25f}},
         {"setGradientV r1.xxz; tfetch3D r2, r1, tf, UseRegisterGradients=true",
          kPlace,
          {100, 0, 2}}});
}

TEST_F(TextureFetchTest, AppliesSignsSwizzleAndExponent) {
  const test::Texture grey(runner_.device(), {}, [](const Float4&) {
    return Float4{0.75f, 0.1f, 0.2f, 128 / 255.f};
  });
  const auto places = runner_.image_for;
  runner_.image_for = [&](auto binding) {
    return binding.is_signed ? places(binding) : grey.view();
  };
  constexpr const char* kFetch = "tfetch2D r2, r1, tf";
  constexpr Float4 kPlace{0.5f, 0.25f, 0.3f};
  // Each swizzle takes 12 bits, two to a word, so the odd constant 21 has the upper half of word
  // 10.
  runner_.system.texture_swizzles[kConstant / 2] = 0b101'000'011'001 << 12;  // y w x 1

  SetSigns(0b11'00'01'10);  // From x: biased, signed, unsigned, gamma.
  // The swizzle is left to the image view here, so the components keep their order. Biased 0.75
  // becomes 2 * 0.75 - 1 = 0.5, and the signed y comes from the other view as 102.
  Check({{kFetch, kPlace, {0.5f, 102, 0.2f, 257 / 1023.f}}});
  SetSigns(0x55);
  // The exponent scales the result by a power of two: 108, 102, 101 and 100 are halved.
  constant_.exp_adjust = -1;
  Check({{kFetch, kPlace, {54, 51, 50.5f, 50}}});

  // Now the shader applies the swizzle itself. The signs belong to the result's components, so x
  // is the signed y, y the gamma of w, and z the biased x.
  runner_.config.features.image_view_format_swizzle = false;
  constant_.exp_adjust = 0;
  SetSigns(0b00'10'11'01);  // From x: signed, gamma, biased, unsigned.
  Check({{kFetch, kPlace, {102, 257 / 1023.f, 0.5f, 1}}});
  runner_.system.texture_swizzles[kConstant / 2] = 0b100'010'010'010 << 12;  // z z z 0
  SetSigns(0);
  Check({{kFetch, kPlace, {0.2f, 0.2f, 0.2f, 0}}});
}

TEST_F(TextureFetchTest, GivesFilterWeightsAndCountsOffsetsInHostTexels) {
  // A weight is the fraction left after taking half a texel off: 3.75 - 0.5 = 3.25 gives 0.25. The
  // nudge keeps 1.5 - 0.5 just above a whole texel, so its weight is near 0 and not near 1.
  Check({
      {"getWeights2D r2, r1, tf", {3.75f / 16, 2 / 8.f}, {0.25f + kNudge, 0.5f + kNudge}},
      {"getWeights3D r2, r1, tf, UnnormalizedTextureCoords=true, OffsetZ=0.5",
       {1.5f, 1.6f, 1.7f},
       {kNudge, 0.1f + kNudge, 0.7f + kNudge}},
  });

  // The guest takes the 16 x 8 image for 8 x 8.
  runner_.config.draw_resolution_scale_x_float = 2.0f;
  constant_.size = 7 | 7 << 13;
  constexpr const char* kFetch = "tfetch2D r2, r1, tf, OffsetX=2, OffsetY=2";
  // Without the texture's scaled bit an offset counts guest texels: 0.5 + 2/8 = 0.75 of 16 is 12.
  // With the bit it counts host texels, 8 + 2 = 10, and a weight at guest 1.4 is taken at host
  // 2.8, which leaves 0.3.
  Check({{kFetch, {0.5f, 0.5f}, {12, 6}}});
  runner_.system.textures_resolution_scaled = 1u << kConstant;
  Check({{kFetch, {0.5f, 0.5f}, {10, 6}},
         {"getWeights1D r2, r1, tf, UnnormalizedTextureCoords=true", {1.4f}, {0.3f + kNudge}},
         {"getWeights2D r2.x000, r1, tf", {1.4f / 8}, {0.3f + kNudge}}});
}

}  // namespace
}  // namespace qor::graphics
