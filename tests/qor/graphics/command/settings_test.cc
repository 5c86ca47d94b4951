/*
 * Checks how guest register writes and user flags combine into the gamma ramps and readback modes
 * that a backend sees. The guest's writes go in through registers or the ring, flags are set for
 * one scope at a time, and the result is read both from the graphics system and from the
 * processor. The two readers notice a flag change independently.
 */
#include "tests/qor/graphics/command/recording_backend.h"
#include "tests/support/scoped_state.h"

QOR_DEFINE_BOOL(test_backend_readback, false, "GPU", "Stands in for a backend's own flag");

namespace qor::graphics {
namespace {

using testing::ElementsAre;

// Packs three 10-bit channels, so 1023 is full intensity; nothing is masked, and a larger value
// would spill into its neighbour.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return red << 20 | green << 10 | blue;
}

class Settings : public GpuTest {
 protected:
  system::GammaRamp Ramp() {
    system::GammaRamp ramp;
    EXPECT_TRUE(graphics_.GetGammaRamp(ramp));
    return ramp;
  }
};

TEST_F(Settings, GammaRampsStartAsIdentitiesAndTakeTheGuestsWrites) {
  const system::GammaRamp first = Ramp();
  // Entry 128 of 256 is 128 * 1023 / 255 = 513.5, rounded up.
  EXPECT_EQ(first.table[128], Rgb(514, 514, 514));
  EXPECT_EQ(first.table[255], Rgb(1023, 1023, 1023));
  // The high half is the segment's rise and the low half its start: 127 * 512 = 65024.
  EXPECT_EQ(first.pwl[127][2], 512u << 16 | 65024);

  // The index counts single channels here, three to a segment, so 16 selects segment 5, channel 1.
  test::WriteGpuRegister(regno::GAMMA_RAMP_INDEX, 3 * 5 + 1);
  test::WriteGpuRegister(regno::GAMMA_RAMP_PWL_DATA, 0x00400123);
  // Both values go to the one data register. The index moves on after the first, and wraps from
  // 255 to 0 for the second.
  ring_->Run(PacketStream()
                 .Register(regno::GAMMA_RAMP_INDEX, 255)
                 .Raw({pm4::MakeType0Header(regno::GAMMA_RAMP_TABLE_DATA, 2, true), 7, 8}));
  const system::GammaRamp second = Ramp();
  EXPECT_EQ(second.pwl[5][1], 0x00400123u);
  EXPECT_EQ(second.table[255], 7u);
  EXPECT_EQ(second.table[0], 8u);
  EXPECT_EQ(second.version, first.version + 3);
  EXPECT_THAT(processor().TakeCalls(), ElementsAre("pwl", "table", "table"));
}

TEST_F(Settings, PictureFlagsBendBothRamps) {
  constexpr uint32_t kEntry = 3u << 30 | Rgb(3, 512, 1023);
  // Starts at 16368 of 65472, a quarter, and rises by as much again to a half.
  constexpr uint32_t kQuarterToHalf = 16368 << 16 | 16368;
  // The first table write moves the index on, so it is set back to 0 before the segment is
  // written.
  ring_->Run(PacketStream()
                 .Registers(regno::GAMMA_RAMP_INDEX, {0, kEntry})
                 .Register(regno::GAMMA_RAMP_INDEX, 0)
                 .Register(regno::GAMMA_RAMP_PWL_DATA, kQuarterToHalf));
  struct Case {
    const char* brightness;
    const char* gamma;
    uint32_t entry;
    uint32_t segment;
  };
  // At 90 a value moves a sixth of its distance towards white: 512 + 511 / 6 = 597. At -50 it
  // moves a quarter of that distance away: 512 - 511 / 4 = 384, and 3 stops at 0. Gamma 0.1
  // squares it, as 0.5 would: 512 * 512 / 1023 = 256. The last row is too near neutral to change
  // anything. The top two bits survive throughout.
  const Case cases[] = {
      {"90", "1", 3u << 30 | Rgb(173, 597, 1023), 13640 << 16 | 24552},
      {"-50", "1", 3u << 30 | Rgb(0, 384, 1023), 20460 << 16 | 4092},
      {"0", "0.1", 3u << 30 | Rgb(0, 256, 1023), 12276 << 16 | 4092},
      {"0.01", "1.0005", kEntry, kQuarterToHalf},
  };
  uint64_t version = Ramp().version;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.brightness << " " << c.gamma);
    test::ScopedFlag brightness("vn_brightness", c.brightness);
    test::ScopedFlag gamma("vn_gamma", c.gamma);
    const system::GammaRamp ramp = Ramp();
    EXPECT_EQ(ramp.table[0], c.entry);
    EXPECT_EQ(ramp.pwl[0][0], c.segment);
    // Flag changes count in the upper 32 bits, apart from guest writes, and reading again without
    // a change adds nothing.
    EXPECT_EQ(ramp.version, version += uint64_t{1} << 32);
    EXPECT_EQ(Ramp().version, version);

    // The backend hears of the change although the renderer has already seen it.
    EXPECT_TRUE(processor().UpdatePictureAdjust());
    EXPECT_FALSE(processor().UpdatePictureAdjust());
    EXPECT_EQ(processor().adjusted_gamma_ramp(false)[0], ramp.table[0]);
    EXPECT_EQ(processor().adjusted_gamma_ramp(true)[0], c.segment);
  }
}

// "nan" or an infinity, from wherever it comes, bends the ramps as the end of the range does.
TEST_F(Settings, APictureFlagThatIsNoNumberBendsTheRampsAsItsRangesEnd) {
  const struct {
    const char *value, *brightness, *gamma;
  } kCases[] = {{"nan", "-50", "0.5"}, {"-inf", "-50", "0.5"}, {"inf", "50", "1.5"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // Filled in an inner scope, so that the range-end flags are gone before the odd value is set.
    system::GammaRamp ends;
    {
      test::ScopedFlag brightness("vn_brightness", c.brightness), gamma("vn_gamma", c.gamma);
      ends = Ramp();
    }
    test::ScopedFlag brightness("vn_brightness", c.value), gamma("vn_gamma", c.value);
    const system::GammaRamp ramp = Ramp();
    EXPECT_EQ(ramp.table, ends.table);
    EXPECT_EQ(ramp.pwl, ends.pwl);
  }
}

TEST_F(Settings, ReadbackFollowsTheCommonAndTheBackendsFlags) {
  using enum CommandProcessor::ReadbackResolveMode;
  EXPECT_EQ(processor().GetReadbackResolveMode(false), kDisabled);
  EXPECT_EQ(processor().GetReadbackResolveMode(true), kFast);
  // An unknown word disables readback even where the default would have been kFast.
  for (auto [text, mode] : {std::pair{"some", kSome}, {"full", kFull}, {"other", kDisabled}}) {
    test::ScopedFlag flag("readback_resolve", text);
    EXPECT_EQ(processor().GetReadbackResolveMode(true), mode);
  }

  test::ScopedFlag backend("test_backend_readback", "true");
  // The backend's flag is already true, but has no effect until its name is registered.
  EXPECT_FALSE(processor().IsReadbackMemexportEnabled(true));
  processor().SetBackendReadbackMemexportFlag("test_backend_readback");
  EXPECT_TRUE(processor().IsReadbackMemexportEnabled(true));
  // With the backend's flag off, the common one is enough by itself, even when the argument is
  // false.
  test::ScopedFlag backend_default("test_backend_readback", "false");
  test::ScopedFlag common("readback_memexport", "true");
  EXPECT_TRUE(processor().IsReadbackMemexportEnabled(false));
}

}  // namespace
}  // namespace qor::graphics
