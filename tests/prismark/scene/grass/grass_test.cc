/*
 * Tests the grass from the calls that feed it to the pixels it draws. The fixture builds a
 * synthetic terrain, runs frames with a clock that it moves by hand, and reads the tufts back from
 * the GPU buffers, so tests can check where they stand, their colour and how far they have faded
 * in. Tufts come either from a map given for the level or, without one, from ground that the
 * screen shows as green. The map is global state that outlives a test, so the fixture clears it
 * first. Further tests cover flags, height probes, plant files and the arithmetic of the rings.
 */
#include "prismark/scene/grass/grass.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/probe.h"
#include "qor/base/binary_writer.h"
#include "qor/base/text.h"
#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using test::Image;
using test::Rgba8;

constexpr uint32_t kWidth = 96, kHeight = 64;
// The alpha of 77 is an arbitrary mark: drawing grass has to leave it as it was.
constexpr Rgba8 kGreen{40, 110, 20, 77}, kGrey{90, 90, 90, 77}, kBlue{20, 80, 200, 255};

// Mirrors one instance in the GPU buffer, 12 floats or 48 bytes. Order and padding have to match
// it, as the bytes are read straight into this type.
struct Tuft {
  float x, y, z, size;
  std::array<float, 3> colour;
  float kind_and_seed, fade, padding[3];
};

// A gentle slope over 256 m around the origin, with a steep bank from x = 12 on.
float GroundAt(float x, float z) { return 10 + 0.05f * z + std::clamp(x - 12, 0.0f, 20.0f); }

class GrassTest : public test::GfxTest {
 protected:
  // A cell size of -1 stands for no map and removes what an earlier test left. The scale and
  // offset in c20 and c21 make the heightmap 256 m wide from -128 on and 64 m high, which
  // UseHeightmap relies on.
  GrassTest() {
    GrassMap(nullptr, 0, 0, 0, 0, -1);
    EXPECT_TRUE(grass_.Initialize(device()));
    terrain_ = {.captured = true,
                .c20 = {256, 64, 256},
                .c21 = {-128, 0, -128},
                .c22 = {1, 1, 0, 0},
                .depth_function = gfx::CompareFunction::kGreaterEqual,
                .heightmap_width = 256,
                .heightmap_unorm16 = true,
                .partition_count = 1};
    UseHeightmap(gfx::Format::R16_UNORM);
    LookDown(/*from=*/35);
  }

  template <typename Texel>
  gfx::Ref<gfx::Texture> UploadArray(const Image<Texel>& image, gfx::Format format) {
    return device()->CreateTexture({.type = gfx::TextureType::k2DArray,
                                    .width = image.width,
                                    .height = image.height,
                                    .format = format},
                                   gfx::TextureData{gfx::AsBytes(image.texels)});
  }
  // Texels are 1 m apart with their centres at half metres, hence the 127.5. Heights are stored as
  // a share of 64 m, so 10 m becomes 10240. These bits are the same whatever `format` is.
  void UseHeightmap(gfx::Format format, uint32_t rows = 256) {
    const Image<uint16_t> heights(256, rows, [](uint32_t x, uint32_t z) {
      return static_cast<uint16_t>(std::lround(GroundAt(x - 127.5f, z - 127.5f) / 64 * 65535));
    });
    terrain_.heightmap = gfx::Ref<gfx::TextureView>(UploadArray(heights, format)->shader_view());
  }
  // With x to the right and z up, and a right angle across each.
  void LookDown(float from) {
    // The rows give clip x, y, z and w. With w = from - y, a camera at 35 is 25 m above the ground
    // at the origin and sees about 25 m to each side. Depth is 0.1 / distance, so nearer things
    // have larger values.
    Look({{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.1f}, {0, -1, 0, from}}});
  }
  // The eye is 1.7 m above the ground at x = 0 and looks towards rising z, so w is the distance
  // along z.
  void LookAlongZ(float from_z) {
    Look({{{1, 0, 0, 0},
           {0, 1.5f, 0, -1.5f * (GroundAt(0, from_z) + 1.7f)},
           {0, 0, 0, 0.1f},
           {0, 0, 1, -from_z}}});
  }
  // Also rebuilds the first partition, which undoes any change that a test made to its viewport.
  // The number of partitions stays as it is.
  void Look(const std::array<Float4, 4>& camera) {
    terrain_.view = {camera, {1, 1, 1}, {}, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}};
    terrain_.partitions[0] = {terrain_.view, 1};
  }

  void RunFrames(int count = 1) { RunFramesOf(grass_, count); }
  // Colour and depth are set anew in every frame, otherwise grass drawn earlier would count as
  // ground. Waiting for the GPU before the clock moves makes the buffers ready to read and the
  // timing repeatable. The frame number runs on across different Grass objects.
  void RunFramesOf(Grass& grass, int count) {
    for (int i = 0; i < count; ++i) {
      context()->UpdateTexture(color_, {}, gfx::TextureData{gfx::AsBytes(ground_.texels)});
      context()->ClearDepthStencil(depth_->target_view(), ground_depth_, 0);
      ASSERT_TRUE(grass.Apply(context(), terrain_, color_, color_->target_view(), depth_,
                              depth_->target_view(), ++frame_));
      if (finished_) grass.MarkWater(context(), finished_);
      context()->FinishFrame();
      context()->WaitForIdle();
      clock_.Advance(frame_time_);
    }
  }

  std::vector<Tuft> Tufts() { return TuftsOf(grass_); }
  // The argument buffer holds two indirect draws of four words each. Word 1 is the number of
  // instances and word 3 the first instance, which locates each list in the shared buffer.
  std::vector<Tuft> TuftsOf(Grass& grass) {
    const std::vector<uint32_t> lists = ReadBuffer(grass.buffers().draw_arguments);
    std::vector<Tuft> tufts;
    for (const int list : {0, 4}) {
      if (lists[list + 1] == 0) continue;
      const auto part = ReadBuffer<Tuft>(grass.buffers().instances, lists[list + 3] * sizeof(Tuft),
                                         lists[list + 1]);
      tufts.insert(tufts.end(), part.begin(), part.end());
    }
    return tufts;
  }
  // Grass all over a square of that side around (-5, -5).
  void GiveMap(uint32_t side) {
    // The vector lives only until the call ends, so GrassMap has to copy the cells. They are 1 m
    // wide: a side of 40 covers -25 to 15 in x and z.
    GrassMap(std::vector<uint8_t>(side * side, 255).data(), side, side, -5 - side / 2.0f,
             -5 - side / 2.0f, 1);
  }
  int PixelsOtherThan(Rgba8 pixel) {
    const Image<Rgba8> picture = Read(color_);
    return picture.texels.size() - std::ranges::count(picture.texels, pixel);
  }

  test::ManualClock clock_;
  test::ScopedFlag radius_{"native_grass_radius", "45"};
  Grass grass_;
  TerrainFrame terrain_;
  Image<Rgba8> ground_{kWidth, kHeight, kGreen};
  float ground_depth_ = 0;
  const gfx::Ref<gfx::Texture> color_ = MakeTarget(kWidth, kHeight);
  const gfx::Ref<gfx::Texture> depth_ =
      MakeTarget(kWidth, kHeight, gfx::Format::D32_FLOAT_S8X24_UINT);
  // The finished picture in which water is looked for; while it is null, no frame marks water.
  gfx::Ref<gfx::Texture> finished_;
  uint64_t frame_ = 0;
  std::chrono::milliseconds frame_time_ = 100ms;
};

TEST_F(GrassTest, TheMapsTuftsStandOnDryAndGentleGroundInTheirGroundsColour) {
  const test::ScopedFlag water("native_grass_water_level", "9"),
      pixels("native_grass_pixels", "0.1");
  const test::LogCapture log;
  // A cell size of 0 says that the map is still being read. Until it arrives nothing may grow, not
  // even from the green on the screen.
  GrassMap(nullptr, 0, 0, 0, 0, 0);
  RunFrames(3);
  EXPECT_TRUE(Tufts().empty());

  GiveMap(40);
  RunFrames(5);
  const std::vector<Tuft> tufts = Tufts();
  // From the map's edge at x = -25 to the bank, and from the waterline at z = -14 to the edge.
  const double expected = 0.7 * 36.9 * 29 / (0.45 * 0.45);
  // 0.7 tufts for each cell of 0.45 m, over 36.9 m by 29 m, makes about 3700, give or take 148.
  EXPECT_NEAR(tufts.size(), expected, 0.04 * expected);
  for (const Tuft& tuft : tufts) {
    // The ground is 9.3 m high at z = -14, so tufts keep 0.3 m above the water level of 9. The
    // bank from x = 12 on rises at 45 degrees, which is too steep.
    ASSERT_TRUE(tuft.x >= -25 && tuft.x < 12 && tuft.y > 9.299f && tuft.z <= 15)
        << tuft.x << ' ' << tuft.z;
    ASSERT_NEAR(tuft.y, GroundAt(tuft.x, tuft.z), 0.25);
  }
  EXPECT_NEAR(tufts.front().colour[1], 110 / 255.0, 0.01);
  EXPECT_EQ(log.Count("tufts laid out on the level's map (D152)"), 1);
}

TEST_F(GrassTest, WithoutAMapTuftsFadeInOnGroundThatIsSeenGreenAndDry) {
  ground_ = {kWidth, kHeight,
             [](uint32_t, uint32_t y) { return y < kHeight / 2 ? kGreen : kGrey; }};
  // As if something 5 m from the camera hid the ground, which is about 25 m away. Green pixels in
  // front of the ground must not grow tufts.
  ground_depth_ = 0.1f / 5;
  RunFrames(4);
  EXPECT_TRUE(Tufts().empty());
  ground_depth_ = 0;
  RunFrames();
  // After one frame of 100 ms a new tuft may have reached at most half of its fade.
  EXPECT_THAT(Tufts(),
              testing::AllOf(testing::Not(testing::IsEmpty()),
                             testing::Each(testing::Field(&Tuft::fade, testing::Le(0.501)))));

  // Twice the size of the target, so water has to be looked up by relative position. Its left
  // half, where x is negative, is blue and loses its tufts. The lower half of the ground is grey,
  // which rules out negative z but for a margin of 2 m.
  finished_ =
      UploadArray(Image<Rgba8>(2 * kWidth, 2 * kHeight,
                               [](uint32_t x, uint32_t) { return x < kWidth ? kBlue : kGreen; }),
                  gfx::Format::RGBA8_UNORM);
  RunFrames(6);
  const std::vector<Tuft> tufts = Tufts();
  EXPECT_GT(tufts.size(), 500u);
  for (const Tuft& tuft : tufts)
    ASSERT_TRUE(tuft.x > -0.1f && tuft.z > -2) << tuft.x << ' ' << tuft.z;
}

// The same ground, camera and clock grow the same tufts, fades included, on the map and from the
// screen's colour alike. Only their order in the lists is free, as each thread takes the next
// place.
TEST_F(GrassTest, TheSameFramesGrowTheSameTuftsAgain) {
  ground_ = {kWidth, kHeight,
             [](uint32_t x, uint32_t y) { return (x / 8 + y / 8) % 3 ? kGreen : kGrey; }};
  for (const bool on_map : {false, true}) {
    // The round without a map has to come first, since a map stays once it is given.
    if (on_map) GiveMap(30);
    // Each run starts with a new Grass, while the clock and the frame number go on from the last
    // run. Equal results thus also show that neither absolute value matters.
    const auto grow = [&] {
      Grass grass;
      EXPECT_TRUE(grass.Initialize(device()));
      for (int frame = 0; frame < 6; ++frame) {
        LookAlongZ(-11 + 0.2f * frame);
        RunFramesOf(grass, 1);
      }
      std::vector<std::array<float, 9>> tufts;
      for (const Tuft& t : TuftsOf(grass)) {
        tufts.push_back({t.x, t.y, t.z, t.size, t.colour[0], t.colour[1], t.colour[2],
                         t.kind_and_seed, t.fade});
      }
      // Sorting removes the free order of the lists; after it every float has to be equal to the
      // bit pattern's value, with no tolerance.
      std::ranges::sort(tufts);
      return tufts;
    };
    const auto first = grow();
    EXPECT_GT(first.size(), 500u) << "on the map: " << on_map;
    EXPECT_TRUE(first == grow()) << "on the map: " << on_map;
  }
}

TEST_F(GrassTest, ATuftStaysTheSamePlantFromRingToRingAndDoesNotPop) {
  const test::ScopedFlag radius("native_grass_radius", "90"), pops("native_grass_pops", "true");
  const auto counters = [&] { return ReadBuffer<grass::Counters>(grass_.buffers().counts)[0]; };
  // The long frames let the fades finish. The short ones that follow leave little time for a
  // change, so a sudden one counts as a pop.
  LookAlongZ(-60);
  RunFrames(8);
  frame_time_ = 16ms;
  RunFrames();
  // Just beyond where the first ring hands over.
  std::map<std::pair<float, float>, float> far_tufts;
  // These tufts are about 39 m from the camera. Twelve steps of 0.25 m bring it 3 m nearer, to
  // about 36 m, where the finer ring has taken over.
  for (const Tuft& tuft : Tufts()) {
    if (std::abs(tuft.x) < 8 && tuft.z > -21.5f && tuft.z < -20.5f)
      far_tufts[{tuft.x, tuft.z}] = tuft.kind_and_seed;
  }
  const grass::Counters before = counters();
  for (int step = 1; step <= 12; ++step) {
    LookAlongZ(-60 + 0.25f * step);
    RunFrames();
  }
  // Without enough tufts in the strip, the check that all were found again would pass for nothing.
  ASSERT_GT(far_tufts.size(), 4u);
  for (const Tuft& tuft : Tufts()) {
    // A plant is the same if its place and its kind and seed are exactly equal. contains() comes
    // first because operator[] would insert a missing key.
    if (far_tufts.contains({tuft.x, tuft.z}) && far_tufts[{tuft.x, tuft.z}] == tuft.kind_and_seed)
      far_tufts.erase({tuft.x, tuft.z});
  }
  EXPECT_TRUE(far_tufts.empty());
  const grass::Counters after = counters();
  // The counters run on from frame to frame, so differences are compared. Fewer than one in 200
  // drawn tufts may pop.
  EXPECT_LT(
      after.pops_by_decision + after.pops_by_fade - before.pops_by_decision - before.pops_by_fade,
      (after.drawn - before.drawn) / 200);
}

// A cell and its mirror image through the origin have records and keys of their own, so tufts that
// stand still around it never count as pops.
TEST_F(GrassTest, TuftsThatStandStillAroundTheOriginNeverPop) {
  const test::ScopedFlag pops("native_grass_pops", "true");
  const auto counters = [&] { return ReadBuffer<grass::Counters>(grass_.buffers().counts)[0]; };
  // Twelve frames of 100 ms let the fades settle before the first reading; the next three may add
  // drawn tufts but no pops.
  RunFrames(12);
  const grass::Counters before = counters();
  RunFrames(3);
  const grass::Counters after = counters();
  EXPECT_GT(after.drawn - before.drawn, 3000u);
  EXPECT_EQ(after.pops_by_decision + after.pops_by_fade + after.pops_by_root,
            before.pops_by_decision + before.pops_by_fade + before.pops_by_root);
}

TEST_F(GrassTest, NoListOverrunsAndNoMapIsTooLarge) {
  // Small cells at full density over a wide radius ask for more tufts than the lists hold, so the
  // limits have to cut them off.
  const test::ScopedFlag flags[] = {{"native_grass_radius", "1440"},
                                    {"native_grass_cell", "0.2"},
                                    {"native_grass_density", "1"},
                                    {"native_grass_pixels", "0.1"},
                                    {"native_grass_fade_pass", "false"}};
  terrain_.partition_count = 0;
  LookDown(200);
  const test::LogCapture log;
  GiveMap(200);
  RunFrames(5);
  EXPECT_TRUE(log.Has("196608 tufts laid out on the level's map (of 3"));
  EXPECT_LE(Tufts().size(), grass::kMostTufts);

  const uint8_t cell = 255;
  // One cell 2e9 m wide that covers the whole terrain: converting a position to a cell has to work
  // at this scale.
  GrassMap(&cell, 1, 1, -1e9f, -1e9f, 2e9f);
  RunFrames();
  EXPECT_FALSE(Tufts().empty());
  // An origin that is not finite makes the whole map invalid, and the log then reports that there
  // is none.
  GrassMap(&cell, 1, 1, INFINITY, 0, 1);
  RunFrames();
  EXPECT_TRUE(log.Has("no level map"));
}

// "nan" or an infinity, from wherever it comes, reaches the shaders as the end of its range.
TEST(GrassFlags, AValueThatIsNoNumberReachesTheShadersAsItsRangesEnd) {
  const struct {
    const char* value;
    std::array<double, 6> expected;
  } kCases[] = {{"nan", {0.02, 0.02, 0.02, 0, 0, 0.1}},
                {"-inf", {0.02, 0.02, 0.02, 0, 0, 0.1}},
                {"inf", {0.45, 5, 5, 15, 15, 20}},
                {"1", {0.45, 1, 1, 1, 1, 1}}};
  // std::clamp alone returns NaN unchanged, as its comparisons are false, so NaN needs a rule of
  // its own: the lower end. A valid "1" is also limited, to 0.45 for the fade band. The flags
  // stand in the order of `expected`.
  for (const auto& c : kCases) {
    const test::ScopedFlag flags[] = {
        {"native_grass_fade_band", c.value}, {"native_grass_settle", c.value},
        {"native_grass_fade_time", c.value}, {"native_grass_edge", c.value},
        {"native_grass_edge_fade", c.value}, {"native_grass_pixels", c.value}};
    const grass::RangedFlags read = grass::RangedFlags::Read();
    EXPECT_THAT((std::array{read.fade_band, read.settle, read.fade_time, read.edge, read.edge_fade,
                            read.pixels}),
                testing::ElementsAreArray(c.expected))
        << c.value;
  }
}

TEST_F(GrassTest, TheProbeReadsTheGuestsHeightsOutOfEachFormat) {
  terrain_.partition_count = 0;
  uint32_t asked = 0;
  // At x = 50 the ground is 33.5 m high, stored as 34319. That is above 32767, so as a signed
  // number it would be negative. At x = -20 the value is 13839.
  for (const auto& [format, x] : {std::pair{gfx::Format::R16_UNORM, -20.0f},
                                  {gfx::Format::R16_FLOAT, -20.0f},
                                  {gfx::Format::R16_SNORM, 50.0f}}) {
    UseHeightmap(format);
    GrassProbe(x, 70.3f, ++asked);
    uint32_t id = 0;
    float height = 0;
    // No answer is ready before a frame has run. From the second round on this also shows that the
    // previous answer is not given out again.
    EXPECT_FALSE(GrassProbeResult(&id, &height));
    RunFrames(4);
    ASSERT_TRUE(GrassProbeResult(&id, &height));
    EXPECT_EQ(id, asked);
    EXPECT_NEAR(height, GroundAt(x, 70.3f), 0.01);
  }
}

// The capture checks only the heightmap's width, so a place beyond the last row of one that is less
// high than wide is read from that row.
TEST_F(GrassTest, TheProbeReadsAHeightmapLessHighThanWideNoFurtherThanItsLastRow) {
  terrain_.partition_count = 0;
  UseHeightmap(gfx::Format::R16_UNORM, /*rows=*/64);
  // z = 10 would be row 137, but the last row is 63, at z = -64.5, where the ground is 6.775 m
  // high.
  GrassProbe(-20, 10, 7);
  RunFrames(4);
  uint32_t id = 0;
  float height = 0;
  ASSERT_TRUE(GrassProbeResult(&id, &height));
  EXPECT_NEAR(height, GroundAt(-20, 63 - 127.5f), 0.01);
}

TEST_F(GrassTest, DrawsBladesBehindNearerThingsAndOnlyInThePartitionsThatTheyReach) {
  GiveMap(10);
  LookAlongZ(-11);
  RunFrames(2);
  EXPECT_GT(PixelsOtherThan(kGreen), 300);
  // Blades are blended into the colour alone; the ground's alpha stays.
  for (const Rgba8& pixel : Read(color_).texels) ASSERT_EQ(pixel[3], 77);

  // Limits the partition to depths of at most 0.1 / 30, which means 30 m and further. The grass
  // ends 11 m away, so nothing may be drawn.
  terrain_.partitions[0].view.viewport.max_depth = 0.1f / 30;
  RunFrames();
  EXPECT_EQ(PixelsOtherThan(kGreen), 0);
  // Restores the full viewport, so that in the next frame just the depth can hide the grass. 0.1 /
  // 0.3 stands for a thing 0.3 m away, nearer than any tuft.
  LookAlongZ(-11);
  ground_depth_ = 0.1f / 0.3f;
  RunFrames();
  EXPECT_EQ(PixelsOtherThan(kGreen), 0);
}

TEST_F(GrassTest, DrawsThePlantFilesPicturesUpright) {
  // Red above and nothing below.
  PlantFile file{16, {{.pixels = std::vector<uint8_t>(4 * 16 * 16), .color = {0.5f, 0.5f, 0.5f}}}};
  // The first 8 of 16 rows become opaque red; the others keep an alpha of 0. A picture drawn
  // upside down would put the red at the ground.
  for (int i = 0; i < 16 * 8; ++i)
    file.kinds[0].pixels[4 * i] = file.kinds[0].pixels[4 * i + 3] = 255;
  const test::TempDir folder;
  folder.Write("plants", qor::AsText(file.Serialize()));
  // Set after the fixture's Initialize, so these flags have to be read later, once frames run.
  const test::ScopedFlag path("native_grass_textures", (folder / "plants").native()),
      tall("native_grass_height", "5");
  GiveMap(4);
  LookAlongZ(-15);
  RunFrames(2);
  const Image<Rgba8> picture = Read(color_);
  // Column 24 looks at x = -5, the middle of the map 10 m ahead. There row 22 is about 3.2 m above
  // the ground, in the red half of a plant 5 m tall, and row 37 is at its foot.
  EXPECT_LT(picture.at(kWidth / 4, kHeight / 2 - 10)[1], 10);
  EXPECT_EQ(picture.at(kWidth / 4, kHeight / 2 + 5), kGreen);
}

TEST(GrassPlants, ThinLeavesKeepTheirCoverageAndColourInEveryLevel) {
  std::vector<uint8_t> pixels(4 * 64 * 64);
  for (size_t i = 0; i < 64 * 64; ++i) {
    // One pixel in four is leaf. Plain averaging would give an alpha of 64 and mix in three parts
    // of the magenta, leaving about (191, 50, 191).
    const bool is_leaf = i % 2 == 0 && i / 64 % 2 == 0;
    std::ranges::copy(is_leaf ? Rgba8{0, 200, 0, 255} : Rgba8{255, 0, 255, 0}, &pixels[4 * i]);
  }
  const auto levels = grass::MakePlantMips(pixels, 64);
  ASSERT_EQ(levels.size(), 5u);
  // The smallest level keeps the leaf's own green, and an alpha of at least 127 keeps it from
  // vanishing in a test at one half.
  EXPECT_THAT(std::span(levels.back()).first(4), testing::ElementsAre(0, 200, 0, testing::Ge(127)));
}

// A header for `kinds` and `side`, the kinds' descriptions (the n-th kind's aspect is n), and as
// many pictures as are given, each filled with its number.
std::vector<uint8_t> PlantFileBytes(uint32_t kinds, uint32_t side, uint32_t pictures,
                                    std::string_view magic = "VNVG") {
  qor::BinaryWriter out(std::endian::little);
  out.Text(magic);
  for (const uint32_t word : {1u, kinds, side}) out.U32(word);
  // Writes at most 64 descriptions, so a header can claim 0xFFFFFFFF kinds without a file of that
  // size.
  for (uint32_t kind = 0; kind < std::min(kinds, 64u); ++kind) {
    for (const float value : {0.1f, 0.2f, 0.3f, static_cast<float>(kind)}) out.F32(value);
  }
  for (uint32_t picture = 0; picture < pictures; ++picture) {
    out.Bytes(std::vector<uint8_t>(4 * side * side, static_cast<uint8_t>(picture)));
  }
  return out.Take();
}

// Takes the bytes by value and shortens the copy.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(GrassPlants, TakeTheFirstSixteenKindsAndRefuseAFileThatCannotHoldThem) {
  // Twenty kinds are announced but just sixteen pictures follow. That is enough, as later kinds
  // are dropped.
  const std::optional<PlantFile> many = PlantFile::Parse(PlantFileBytes(20, 16, 16));
  ASSERT_TRUE(many);
  ASSERT_EQ(many->kinds.size(), 16u);
  EXPECT_EQ(many->kinds[15].aspect, 15);
  // The pictures begin after all twenty descriptions.
  EXPECT_THAT(many->kinds[0].pixels, testing::Each(0));
  // The descriptions end at byte 16 + 20 * 16 = 336. A reader that skipped just the sixteen kinds
  // it keeps would take description bytes for pixels.
  EXPECT_THAT(many->kinds[15].pixels, testing::Each(15));

  // Each file breaks one rule. With 0xFFFFFFFF kinds, a size of 16 bytes for each would wrap in 32
  // bits, and 14 bytes end inside the header's last word.
  for (const auto& [bytes, what] :
       {std::pair{PlantFileBytes(20, 16, 15), "a picture short"},
        {PlantFileBytes(2, 16, 2, "VNVH"), "a wrong magic"},
        {PlantFileBytes(1, 15, 1), "pictures too small"},
        {PlantFileBytes(1, 4096, 0), "pictures too large"},
        {PlantFileBytes(0, 16, 0), "no kinds"},
        {PlantFileBytes(0xFFFFFFFF, 16, 16), "more kinds than the file describes"},
        {Cut(PlantFileBytes(1, 16, 1), 14), "a cut header"}}) {
    EXPECT_FALSE(PlantFile::Parse(bytes)) << what;
  }
}

TEST(GrassMapCalls, KeepTheCellsOnlyOfAWholeMapAndTellABeingReadFromNone) {
  using State = GrassMapData::State;
  const std::vector<uint8_t> six{1, 2, 3, 0, 5, 255};
  // A positive cell size with cells gives a map, 0 means that it is being read, and a negative
  // size, NaN or an empty side means none. With 1 x 1 just the first of the six cells may be kept.
  const struct {
    const uint8_t* cells;
    uint32_t width, height;
    float cell_size;
    State state;
    std::vector<uint8_t> kept;
  } kCalls[] = {
      {six.data(), 3, 2, 0.5f, State::kGiven, six}, {nullptr, 0, 0, 0, State::kBeingRead, {}},
      {six.data(), 1, 1, 600, State::kGiven, {1}},  {nullptr, 0, 0, -1, State::kNone, {}},
      {six.data(), 0, 2, 0.5f, State::kNone, {}},   {six.data(), 3, 2, 0, State::kBeingRead, {}},
      {six.data(), 3, 2, NAN, State::kNone, {}},
  };
  for (const auto& call : kCalls) {
    // The version rises by one with each call, even one that gives no map, so a change of state
    // can be noticed. The dimensions have to be 0 whenever no cells are kept.
    const uint64_t version = CurrentGrassMap()->version;
    GrassMap(call.cells, call.width, call.height, -7, 9, call.cell_size);
    const auto map = CurrentGrassMap();
    EXPECT_EQ(map->version, version + 1);
    EXPECT_EQ(map->state, call.state)
        << call.width << " x " << call.height << " of " << call.cell_size;
    EXPECT_EQ(map->cells, call.kept);
    EXPECT_EQ(map->width * map->height, call.kept.size());
    EXPECT_EQ(map->origin_x, -7);
    EXPECT_EQ(map->origin_z, 9);
  }
}

TEST(GrassRings, FollowTheReachAndNeverExceedTheirGrid) {
  // Each further ring doubles the reach: 45 m takes one, 90 m two and 360 m four. Six is the
  // limit, however far the reach.
  for (const auto& [reach, count] :
       {std::pair{1.0, 1u}, {45.4, 1u}, {90, 2u}, {360, 4u}, {1e9, 6u}}) {
    EXPECT_EQ(grass::Rings::For(reach, 0.45).count, count) << reach;
  }
  // 90 m in cells of 0.2 m would be 450 cells, more than the grid's 256, so the cell grows to 90 /
  // 255 = 0.353 m. At level 2 it is four times that, 1.41 m. The position is rounded down, so -0.1
  // falls in cell -1 and 0.1 in cell 0; less half the grid, that makes -129 and -128.
  const grass::Rings fine = grass::Rings::For(100, 0.2);
  EXPECT_EQ(fine.cells_across, 256u);
  EXPECT_EQ(fine.Level(2, {-0.1, 0, 0.1}), grass::Pack(4 * 90.0 / 255, -129, -128, 100));
}

}  // namespace
}  // namespace prismark
