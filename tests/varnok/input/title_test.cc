// The mouse and the seats against the sample title's own routines, judged by what it reports.
#include <gmock/gmock.h>

#include <cstdio>
#include <numbers>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "qor/base/hash.h"
#include "qor/graphics/guest/fetch_constants.h"
#include "sample/scene_pack/scene_pack.h"
#include "tests/support/paths.h"
#include "tests/support/title/title_run.h"
#include "tests/support/wait.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/input/deploy/deploy_screen.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/hud/atlas_patch.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/input/map/icon_atlas.h"
#include "varnok/input/map/map_players.h"
#include "varnok/input/seat/seat_record.h"

namespace varnok {
namespace {

using test::TitleRun;
using test::WaitUntil;

constexpr double kTurn100 = 0.11519173063162574;

bool WaitFrames(int count) {
  return WaitUntil([goal = PresentedFrames() + count] { return PresentedFrames() >= goal; });
}

struct Aim {
  float yaw = 0;
  float pitch = 0;
};

Aim AimOf(const TitleRun& title) {
  Aim aim;
  float x, y, z;
  std::sscanf(title.Ask("player at ").c_str(), "%f %f %f yaw %f pitch %f", &x, &y, &z, &aim.yaw,
              &aim.pitch);
  return aim;
}

// Moves of one axis each, the vertical one with x = 0, as a desktop tool sends them.
TEST(TitleLook, AHundredCountsTurnTheSoldierBySixPointSixDegrees) {
  const TitleRun title("skip_menus");
  ASSERT_TRUE(title.WaitFor("screen match"));
  ASSERT_TRUE(WaitFrames(10));
  ASSERT_TRUE(WaitUntil(LocalOnFoot));
  const struct {
    double x, y;
    double yaw, pitch;
  } kMoves[] = {
      {100, 0, kTurn100, 0},
      // Down looks down.
      {0, 100, 0, -kTurn100},
      {300, 0, 3 * kTurn100, 0},
      {0, -100, 0, kTurn100},
  };
  for (const auto& move : kMoves) {
    SCOPED_TRACE(testing::Message() << move.x << ", " << move.y);
    const Aim before = AimOf(title);
    NoteMouseMove(move.x, move.y);
    ASSERT_TRUE(WaitFrames(6));
    const Aim after = AimOf(title);
    // The title reports thousandths.
    EXPECT_NEAR(std::remainder(after.yaw - before.yaw, 2 * std::numbers::pi), move.yaw, 0.0011);
    EXPECT_NEAR(after.pitch - before.pitch, move.pitch, 0.0011);
  }
}

TEST(TitleDeploy, ClicksChooseTheKitAndTheFlagAndEnterTheBattle) {
  const TitleRun title("skip_menus");
  ASSERT_TRUE(title.WaitFor("screen match"));
  GameCommand("selectTeam", "1");
  ASSERT_TRUE(title.WaitFor("screen deploy"));
  ASSERT_TRUE(WaitUntil(SpawnMouseActive));

  ClickKitCard(2);
  EXPECT_TRUE(title.WaitFor("command selectKit|2"));
  std::vector<CapturePoint> points;
  ASSERT_TRUE(WaitUntil([&] { return !(points = CapturePoints()).empty(); }));
  const auto own = std::ranges::find(points, 1, &CapturePoint::owner_team);
  ASSERT_NE(own, points.end());
  const int number = static_cast<int>(points.size() - 1 - own->read_index);
  ClickMap(MapPlace(*own), points);
  EXPECT_TRUE(title.WaitFor("command selectSpawnPoint|" + std::to_string(number)));
  ClickButton(DeployButtons()[1]);
  EXPECT_TRUE(title.WaitFor("command doSpawn|"));
  EXPECT_TRUE(title.WaitFor("screen match", 2));
}

// The points of an earlier run's match are kept until the hooks see the game outside a match, and
// they are logged only when their number changes: each case begins outside a match.
class TitleMap : public testing::Test {
 protected:
  TitleMap() { CapturePointsTick(nullptr, /*in_match=*/false); }
};

TEST_F(TitleMap, LettersThePointsByTheirIdsAndKnowsNoneOutsideAMatch) {
  const TitleRun title("skip_menus");
  std::vector<CapturePoint> points;
  ASSERT_TRUE(WaitUntil([&] { return (points = CapturePoints()).size() == 3; }));
  const auto letter_of = [&](std::string_view name) {
    const auto point = std::ranges::find(points, name, &CapturePoint::name);
    return point == points.end() ? -2 : point->letter;
  };
  EXPECT_EQ(letter_of("West shore"), 0) << "id 3";
  EXPECT_EQ(letter_of("Airstrip"), 1) << "id 7";
  EXPECT_EQ(letter_of("Camp"), -1) << "a base has no letter";
  EXPECT_TRUE(title.log().Has("VN flags: 3 capture points in this level: A West shore B Airstrip"));

  GameCommand("doExitLevel");
  EXPECT_TRUE(WaitUntil([] { return CapturePoints().empty() && MapPlayers().empty(); }));
}

// Once the icon atlas has its letters, the minimap's flags are the lettered ones: (401 + 36 t,
// 5 + 32 L) to (431 + 36 t, 26 + 32 L) in texels, with t the team as the player sees it.
TEST_F(TitleMap, TheMinimapsFlagsAreTheLetteredOnesOnceTheAtlasHasThem) {
  const TitleRun title("skip_menus");
  std::vector<CapturePoint> points;
  ASSERT_TRUE(WaitUntil([&] { return (points = CapturePoints()).size() == 3; }));
  FlagLettersReady();
  constexpr uint32_t kLocalTeam = 1;
  for (const CapturePoint& point : points) {
    if (point.letter < 0) continue;
    SCOPED_TRACE(point.name);
    const int team = point.owner_team == 0 ? 0 : point.owner_team == kLocalTeam ? 1 : 2;
    const float left = (401 + 36 * team) / 512.0f, top = (5 + 32 * point.letter) / 256.0f;
    const float right = (431 + 36 * team) / 512.0f, bottom = (26 + 32 * point.letter) / 256.0f;
    MapIcon seen;
    EXPECT_TRUE(WaitUntil([&] {
      for (const MapIcon& icon : MapIcons()) {
        if (std::abs(icon.x - point.x) < 0.5f && std::abs(icon.z - point.z) < 0.5f) seen = icon;
      }
      return seen.left == left && seen.top == top;
    })) << seen.left * 512
        << ", " << seen.top * 256;
    EXPECT_EQ(seen.right, right);
    EXPECT_EQ(seen.bottom, bottom);
    EXPECT_TRUE(seen.is_flag_picture);
  }
}

struct SeatCase {
  const char* option;
  SeatKind kind;
};

class TitleSeat : public testing::TestWithParam<SeatCase> {};

TEST_P(TitleSeat, IsLearntFromTheGamesMapping) {
  const TitleRun title(std::string("skip_menus\nseat ") + GetParam().option);
  ASSERT_TRUE(title.WaitFor("screen match"));
  SeatInfo seat;
  ASSERT_TRUE(WaitUntil([&] { return LocalSeat(seat) && seat.kind == GetParam().kind; }))
      << SeatKindName(seat.kind);
  EXPECT_EQ(BomberSeat(), GetParam().kind == SeatKind::kBombers);
  EXPECT_EQ(seat.vehicle != 0, GetParam().kind != SeatKind::kOnFoot);
}

INSTANTIATE_TEST_SUITE_P(, TitleSeat,
                         testing::Values(SeatCase{"on_foot", SeatKind::kOnFoot},
                                         SeatCase{"driver", SeatKind::kDriver},
                                         SeatCase{"gunner", SeatKind::kGunner},
                                         SeatCase{"pilot", SeatKind::kPlanePilot},
                                         SeatCase{"bombardier", SeatKind::kBombers}));

// The title's prompt atlas as it lies in its scene file, which the title loads into guest memory as
// it is.
struct BakedPrompts {
  qor::graphics::xenos::yu_gpu_texture_fetch_t fetch;
  std::span<const uint8_t> texels;
};

BakedPrompts FindBakedPrompts(const std::vector<uint8_t>& pack) {
  using Fetch = qor::graphics::xenos::yu_gpu_texture_fetch_t;
  const size_t at =
      offsetof(sample::PackIndex, textures[static_cast<size_t>(sample::TextureId::kPrompts)]);
  std::array<uint32_t, 6> words;
  for (size_t i = 0; i < words.size(); ++i) words[i] = qor::LoadBE<uint32_t>(&pack[at + 4 * i]);
  const Fetch fetch = std::bit_cast<Fetch>(words);
  const size_t offset = size_t{fetch.base_address} << qor::graphics::xenos::kTexturePageSizeLog2;
  return {fetch, std::span(pack).subspan(offset)};
}

TEST(TitlePrompts, TheBakedAtlasIsOneThatTheProgramRedraws) {
  const auto pack = qor::ReadFile(std::filesystem::path(test::BinaryDir()) / "../game/scene.bin");
  ASSERT_TRUE(pack);
  const auto [fetch, texels] = FindBakedPrompts(*pack);
  const uint32_t width = fetch.size_2d().width + 1, height = fetch.size_2d().height + 1;
  // What the renderer hands to the patcher: one tiled 8_8_8_8 level.
  ASSERT_EQ(fetch.format, qor::graphics::xenos::TextureFormat::k_8_8_8_8);
  ASSERT_TRUE(fetch.tiled);
  ASSERT_EQ(fetch.mip_max_level, 0u);
  ASSERT_GE(texels.size(), size_t{width} * height * 4);

  const uint64_t hash = qor::Fnv1a({texels.data(), size_t{width} * height * 4});
  const auto known = std::ranges::find_if(KnownAtlases(), [&](const Atlas& atlas) {
    return atlas.width == width && atlas.height == height && atlas.hash == hash;
  });
  ASSERT_NE(known, KnownAtlases().end()) << std::hex << hash;
  EXPECT_EQ(known->name, "sample_prompts");

  // Read as the patcher reads the game's atlases, the faces are the grey that the title painted,
  // with the button's name in pale letters across their middle, and what lies between the prompts
  // is empty.
  const std::vector<uint8_t> rgba = UntileArgb(texels.data(), width, height);
  const auto texel = [&](int x, int y) {
    const uint8_t* at = &rgba[(size_t{width} * y + x) * 4];
    return std::array{at[0], at[1], at[2], at[3]};
  };
  for (const AtlasButton& button : known->buttons) {
    SCOPED_TRACE(button.name);
    const int middle = button.y + button.height / 2;
    EXPECT_THAT(texel(button.x + 4, middle), testing::ElementsAre(0x46, 0x50, 0x5C, 255));
    bool has_letter = false;
    for (int x = button.x + 4; x < button.x + button.width - 4; ++x) {
      for (int y = middle - 3; y <= middle + 3; ++y) has_letter |= texel(x, y)[0] > 0xB0;
    }
    EXPECT_TRUE(has_letter);
  }
  EXPECT_THAT(texel(200, 100), testing::ElementsAre(0, 0, 0, 0));
}

}  // namespace
}  // namespace varnok
