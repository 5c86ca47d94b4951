// The flags, drawn large and read back pixel by pixel against their colour table.
#include "varnok/menu/online/region_flags.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "tests/support/ui/dialog_harness.h"

namespace varnok {
namespace {

// Flags stand 160 by 110 pixels apart, which leaves a gap of 10 between neighbours. Forty of them
// fill five rows and end at x 1275 and y 545, inside the 1280x720 window; more columns or larger
// flags would have to keep to that.
constexpr ImVec2 kFlagSize{150, 100};
constexpr int kColumns = 8;

// Where the flag of that index stands on the screen.
ImVec2 FlagAt(int index) {
  return {5.f + (index % kColumns) * 160, 5.f + (index / kColumns) * 110};
}

// One point of a flag in its own units, and the colour that stands there, packed as ImGui packs it.
struct Probe {
  std::string_view flag;
  // Fractions of the flag's width and height from its top left corner: (0.7, 0.07) is 105 pixels
  // right and 7 down.
  float u, v;
  // The bytes run alpha, blue, green, red from the top, so 0xff2e10c8 is red c8, green 10, blue
  // 2e.
  ImU32 colour;
};

constexpr ImU32 kWhite = 0xffffffff;
// Each code that is drawn needs at least one row here, which the test checks at its end. The last
// three are codes that no flag has, and they share one grey; "US" is among them because the codes
// are matched by case.
constexpr Probe kProbes[] = {
    {"us", 0.7f, 0.07f, 0xff2e10c8},  {"us", 0.12f, 0.2f, 0xff782800},
    {"us", 0.07f, 0.11f, kWhite},     {"ca", 0.1f, 0.5f, 0xff2e10c8},
    {"ca", 0.5f, 0.9f, kWhite},       {"ca", 0.5f, 0.5f, 0xff2e10c8},
    {"mx", 0.15f, 0.5f, 0xff476800},  {"mx", 0.5f, 0.5f, 0xff32648c},
    {"mx", 0.85f, 0.5f, 0xff2e10c8},  {"br", 0.05f, 0.05f, 0xff3b9c00},
    {"br", 0.5f, 0.8f, 0xff00d1fe},   {"br", 0.5f, 0.5f, 0xff762700},
    {"ar", 0.5f, 0.1f, 0xffe4ac6c},   {"ar", 0.5f, 0.5f, 0xff0eb4f6},
    {"ar", 0.2f, 0.5f, kWhite},       {"cl", 0.8f, 0.25f, kWhite},
    {"cl", 0.5f, 0.8f, 0xff2e10c8},   {"cl", 0.05f, 0.05f, 0xff782800},
    {"cl", 0.165f, 0.25f, kWhite},    {"eu", 0.5f, 0.5f, 0xff993300},
    {"eu", 0.72f, 0.5f, 0xff00ccff},  {"eu", 0.5f, 0.17f, 0xff00ccff},
    {"gb", 0.5f, 0.5f, 0xff2e10c8},   {"gb", 0.3f, 0.15f, 0xff782800},
    {"gb", 0.41f, 0.1f, kWhite},      {"ie", 0.15f, 0.5f, 0xff629b16},
    {"ie", 0.85f, 0.5f, 0xff2882ff},  {"fr", 0.15f, 0.5f, 0xff992600},
    {"fr", 0.5f, 0.5f, kWhite},       {"fr", 0.85f, 0.5f, 0xff3929ed},
    {"de", 0.5f, 0.15f, 0xff141414},  {"de", 0.5f, 0.5f, 0xff0000dd},
    {"de", 0.5f, 0.85f, 0xff00ceff},  {"nl", 0.5f, 0.15f, 0xff281cae},
    {"nl", 0.5f, 0.85f, 0xff8b4621},  {"be", 0.15f, 0.5f, 0xff141414},
    {"be", 0.5f, 0.5f, 0xff24dafd},   {"be", 0.85f, 0.5f, 0xff4033ef},
    {"es", 0.5f, 0.1f, 0xff1b15aa},   {"es", 0.5f, 0.5f, 0xff00bff1},
    {"pt", 0.8f, 0.5f, 0xff1c29da},   {"pt", 0.1f, 0.1f, 0xff386a04},
    {"pt", 0.4f, 0.5f, 0xff00d1fe},   {"it", 0.15f, 0.5f, 0xff469200},
    {"it", 0.85f, 0.5f, 0xff372bce},  {"ch", 0.1f, 0.1f, 0xff1c29da},
    {"ch", 0.5f, 0.3f, kWhite},       {"ch", 0.35f, 0.5f, kWhite},
    {"at", 0.5f, 0.15f, 0xff2e10c8},  {"at", 0.5f, 0.5f, kWhite},
    {"pl", 0.5f, 0.25f, kWhite},      {"pl", 0.5f, 0.75f, 0xff3c14dc},
    {"cz", 0.8f, 0.25f, kWhite},      {"cz", 0.8f, 0.75f, 0xff1a14d7},
    {"cz", 0.1f, 0.5f, 0xff7e4511},   {"se", 0.1f, 0.1f, 0xffa76a00},
    {"se", 0.37f, 0.5f, 0xff02ccfe},  {"no", 0.1f, 0.1f, 0xff2f0cba},
    {"no", 0.37f, 0.5f, 0xff5b2000},  {"no", 0.285f, 0.1f, kWhite},
    {"fi", 0.1f, 0.1f, kWhite},       {"fi", 0.37f, 0.5f, 0xff6c2f00},
    {"dk", 0.1f, 0.1f, 0xff2e10c8},   {"dk", 0.37f, 0.5f, kWhite},
    {"ua", 0.5f, 0.25f, 0xffb75700},  {"ua", 0.5f, 0.75f, 0xff00d7ff},
    {"tr", 0.9f, 0.1f, 0xff170ae3},   {"tr", 0.233f, 0.5f, kWhite},
    {"tr", 0.45f, 0.5f, 0xff170ae3},  {"tr", 0.6f, 0.5f, kWhite},
    {"il", 0.5f, 0.05f, kWhite},      {"il", 0.5f, 0.19f, 0xffb83800},
    {"il", 0.5f, 0.37f, 0xffb83800},  {"ae", 0.1f, 0.5f, 0xff0000ff},
    {"ae", 0.6f, 0.15f, 0xff2f7300},  {"ae", 0.6f, 0.85f, 0xff141414},
    {"za", 0.8f, 0.15f, 0xff313ce0},  {"za", 0.8f, 0.85f, 0xff891400},
    {"za", 0.8f, 0.5f, 0xff497700},   {"za", 0.05f, 0.5f, 0xff141414},
    {"za", 0.8f, 0.34f, kWhite},      {"in", 0.5f, 0.15f, 0xff3399ff},
    {"in", 0.5f, 0.85f, 0xff088813},  {"in", 0.5f, 0.5f, kWhite},
    {"sg", 0.8f, 0.25f, 0xff3625ee},  {"sg", 0.5f, 0.75f, kWhite},
    {"sg", 0.42f, 0.11f, kWhite},     {"jp", 0.1f, 0.1f, kWhite},
    {"jp", 0.5f, 0.5f, 0xff2d00bc},   {"kr", 0.5f, 0.4f, 0xff3a2ecd},
    {"kr", 0.5f, 0.6f, 0xffa04700},   {"kr", 0.5f, 0.1f, kWhite},
    {"kr", 0.2f, 0.18f, 0xff141414},  {"hk", 0.1f, 0.1f, 0xff1029de},
    {"hk", 0.5f, 0.33f, kWhite},      {"hk", 0.5f, 0.5f, 0xff1029de},
    {"tw", 0.8f, 0.8f, 0xff0000fe},   {"tw", 0.1f, 0.1f, 0xff950000},
    {"tw", 0.25f, 0.25f, kWhite},     {"au", 0.8f, 0.6f, 0xff8b0000},
    {"au", 0.25f, 0.76f, kWhite},     {"au", 0.75f, 0.18f, kWhite},
    {"au", 0.25f, 0.25f, 0xff2e10c8}, {"nz", 0.8f, 0.6f, 0xff8b0000},
    {"nz", 0.75f, 0.18f, 0xff2b14cc}, {"nz", 0.25f, 0.25f, 0xff2e10c8},
    {"US", 0.5f, 0.5f, 0xff707878},   {"usa", 0.5f, 0.5f, 0xff707878},
    {"", 0.5f, 0.5f, 0xff707878},
};

// ImGui's packing as the screen's 0xRRGGBB.
uint32_t OnScreen(ImU32 colour) {
  // Swaps red and blue and drops alpha: 0xff2e10c8 becomes 0xc8102e.
  return (colour & 0xff) << 16 | (colour & 0xff00) | (colour >> 16 & 0xff);
}

bool Near(uint32_t a, uint32_t b) {
  // Compares red, green and blue one by one and allows each to be off by 3. The casts to int
  // matter, since an unsigned difference would wrap round when b's channel is the larger.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) > 3)
      return false;
  }
  return true;
}

// The position of a code in this list is also its place on the screen, so the order must stay the
// same between drawing and probing.
std::vector<std::string_view> DrawnCodes() {
  std::vector<std::string_view> codes;
  for (const Region& region : kRegions) {
    // Regions may share a flag, and each flag is drawn once, at the place of the first region that
    // uses it.
    if (std::ranges::find(codes, region.flag) == codes.end()) codes.push_back(region.flag);
  }
  for (std::string_view unknown : {"US", "usa", ""}) codes.push_back(unknown);
  return codes;
}

TEST(RegionFlags, EveryFlagShowsItsColoursWhereTheTableSays) {
  const std::vector<std::string_view> codes = DrawnCodes();
  // A region with a new flag changes this number and needs its own probes in the table.
  ASSERT_EQ(codes.size(), 40u) << "37 flags and three unknown codes";
  test::DialogHarness ui(1280, 720);
  // The callback draws from codes by reference whenever a frame runs, so the list has to outlive
  // the dialog and must not change after this.
  test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    for (size_t i = 0; i < codes.size(); ++i) {
      const ImVec2 at = FlagAt(static_cast<int>(i));
      DrawFlag(draw, codes[i], at, at + kFlagSize);
    }
  });
  const test::Picture picture = ui.Screenshot("flags");
  std::set<std::string_view> probed;
  for (const Probe& probe : kProbes) {
    const size_t index = std::ranges::find(codes, probe.flag) - codes.begin();
    // Stops the test on a probe for a code that is not drawn; its index would be one past the end
    // and its point would fall on an empty cell.
    ASSERT_LT(index, codes.size()) << probe.flag;
    const ImVec2 at =
        FlagAt(static_cast<int>(index)) + ImVec2(probe.u * kFlagSize.x, probe.v * kFlagSize.y);
    // The cast cuts the position down to a whole pixel, so a probe reads the pixel that contains
    // its point.
    const uint32_t seen = picture.At(static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y));
    EXPECT_TRUE(Near(seen, OnScreen(probe.colour)))
        << probe.flag << " at " << probe.u << "," << probe.v << ": " << std::hex << seen;
    probed.insert(probe.flag);
  }
  // Both sides count distinct codes, and each probed one is known to be drawn, so equal sizes mean
  // that no flag went without a probe.
  EXPECT_EQ(probed.size(), codes.size());

  // Korea's disc turns colour on the middle line, and nothing leaves a flag but its outline.
  const ImVec2 korea = FlagAt(static_cast<int>(std::ranges::find(codes, "kr") - codes.begin()));
  // These two neighbouring pixels lie just above and just below the middle of a flag 100 high.
  // They are compared exactly, without the tolerance of the probes, so a blended edge between the
  // halves fails.
  EXPECT_EQ(picture.At(korea.x + 75, korea.y + 49), OnScreen(0xff3a2ecd));
  EXPECT_EQ(picture.At(korea.x + 75, korea.y + 50), OnScreen(0xffa04700));
  for (size_t i = 0; i < codes.size(); ++i) {
    const ImVec2 at = FlagAt(static_cast<int>(i));
    // Two pixels outside the left and bottom edges the screen must still be black, which leaves
    // one pixel for the outline. The margin of 5 in FlagAt keeps this point on the screen for the
    // first column.
    EXPECT_EQ(picture.At(at.x - 2, at.y + 50), 0u) << codes[i];
    EXPECT_EQ(picture.At(at.x + 75, at.y + kFlagSize.y + 2), 0u) << codes[i];
  }
}

TEST(RegionFlags, RegionsAreLookedUpExactly) {
  // Several region names can lead to one flag. The lookup is by exact name and yields null for an
  // unknown one, so only names known to exist are dereferenced here.
  EXPECT_EQ(FindRegion("us-west")->flag, "us");
  EXPECT_EQ(FindRegion("eu-central")->flag, "eu");
  EXPECT_EQ(FindRegion("EU-central"), nullptr);
  EXPECT_EQ(FindRegion("nz")->label, "New Zealand");
}

}  // namespace
}  // namespace varnok
