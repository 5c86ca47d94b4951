// The match's players as the map page gets them, from guest objects laid out as the game's, and
// the enemies among them that the game's minimap shows with an arrow.
#include "varnok/input/map/map_players.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "varnok/input/guest/guest_ref.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/map/capture_points.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kLocalTeam = 1, kLocalSquad = 3;

struct Player {
  uint32_t team = 2;
  uint32_t squad = 0;
  game::Float3 position{};
  game::Float3 motion{};
};

class MapPlayersTest : public testing::Test {
 protected:
  MapPlayersTest() {
    // What the cases before timed lies an hour behind, and what they read is forgotten as at the
    // end of a match.
    static int cases = 0;
    clock_.Advance(std::chrono::hours(++cases));
    Tick(/*in_match=*/false);
    // The root's pointer lies in the game's image, which the runtime has not loaded.
    const uint32_t global = game::players::kCurrent.address;
    qor::memory::Heap* const image = runtime_.memory()->LookupHeap(global);
    EXPECT_TRUE(image && image->AllocFixed(global, 4));
    root_ = Block(0xC0);
    SetRoot(root_);
    local_ = NewPlayer({kLocalTeam, kLocalSquad});
    GuestRef(base_, root_).Set(game::players::kLocal, local_);
    List({local_});
  }

  uint32_t Block(uint32_t size) { return runtime_.NewBytes(std::vector<uint8_t>(size)); }
  void SetRoot(uint32_t root) {
    GuestRef(base_, game::players::kCurrent).Set(qor::ppc::GuestField<uint32_t>{0}, root);
  }

  uint32_t NewPlayer(const Player& player) {
    const GuestRef object(base_, Block(0x140));
    object.Set(game::player::kClasses, game::player::kTypes);
    object.Set(game::player::kTeam, player.team);
    object.Set(game::player::kSquad, player.squad);
    const GuestRef entity(base_, Block(0x400));
    entity.Set(game::kClass, game::entity::kType);
    entity.Set(game::entity::kPosition, player.position);
    entity.Set(game::entity::kMotion, player.motion);
    object.Set(game::player::kEntity, entity.address());
    return object.address();
  }
  GuestRef EntityOf(uint32_t player) {
    return GuestRef(base_, player).Follow(game::player::kEntity);
  }

  // The game's list of players, as a vector's begin and end.
  void List(const std::vector<uint32_t>& players) {
    const auto bytes = static_cast<uint32_t>(4 * players.size());
    const GuestRef list(base_, Block(bytes + 4));
    for (uint32_t i = 0; i < players.size(); ++i) {
      list.Set(qor::ppc::GuestField<uint32_t>{4 * i}, players[i]);
    }
    SetListBounds(list.address(), list.address() + bytes);
  }
  void SetListBounds(uint32_t begin, uint32_t end) {
    const GuestRef bounds = GuestRef(base_, root_).At(game::players::kListOffset);
    bounds.Set(qor::ppc::GuestField<uint32_t>{0}, begin);
    bounds.Set(qor::ppc::GuestField<uint32_t>{4}, end);
  }

  // The game's minimap draws an arrow, or another icon, at a place.
  void DrawIcon(float x, float z, bool arrow = true) {
    const float left = (arrow ? kPlayerArrow.x : 100) / 512.0f;
    const float top = (arrow ? kPlayerArrow.y : 100) / 256.0f;
    NoteMapIcon(++element_, {x, z, left, top, left + 20 / 512.0f, top + 20 / 256.0f});
  }

  // A pad read a tenth of a second after the last, when the list is due again.
  void Read() {
    clock_.Advance(100ms);
    Tick(true);
  }
  void Tick(bool in_match) {
    CapturePointsTick(base_, in_match);
    MapPlayersTick(base_, in_match);
  }

  std::vector<uint32_t> Listed() {
    std::vector<uint32_t> addresses;
    for (const MapPlayer& player : MapPlayers()) addresses.push_back(player.address);
    return addresses;
  }

  test::TestRuntime runtime_;
  uint8_t* const base_ = runtime_.memory()->virtual_membase();
  test::ManualClock clock_;
  uint32_t root_ = 0;
  uint32_t local_ = 0;
  uint32_t element_ = 0x40001000;
};

TEST_F(MapPlayersTest, ListsTheOtherPlayersOfBothTeamsWithTheirPlaceMotionAndSquad) {
  // On the ground at 0.21 and 0.19, either side of the least motion that the map shows.
  const uint32_t mate = NewPlayer({1, kLocalSquad, {10, 1, -20}, {0.126f, 5, 0.168f}});
  const uint32_t friend_ = NewPlayer({1, 4, {4096, 2, -4096}, {0.114f, 5, 0.152f}});
  const uint32_t still = NewPlayer({1, kLocalSquad, {1, 0, 1}, {kInfinity, 0, 3}});
  const uint32_t enemy = NewPlayer({2, kLocalSquad, {30, 0, 30}});
  const uint32_t neutral = NewPlayer({0, kLocalSquad});
  const uint32_t stranger = NewPlayer({3, kLocalSquad});
  const uint32_t far = NewPlayer({1, 0, {5000, 0, 0}});
  const uint32_t lost = NewPlayer({1, 0, {0, 0, kNaN}});
  const uint32_t no_entity = NewPlayer({1, 0});
  EntityOf(no_entity).Set(game::kClass, 0x82007519u);
  const uint32_t no_player = NewPlayer({1, 0});
  GuestRef(base_, no_player).Set(game::player::kClasses, {0x8200C960, 0});
  List({mate, 0, friend_, local_, 0x7F000000, still, enemy, neutral, stranger, far, lost, no_entity,
        no_player});
  Read();
  EXPECT_THAT(MapPlayers(), ElementsAre(FieldsAre(mate, 10, 1, -20, 0.126f, 0.168f, false, true),
                                        FieldsAre(friend_, 4096, 2, -4096, 0, 0, false, false),
                                        FieldsAre(still, 1, 0, 1, 0, 0, false, true)))
      << "the enemy, whom no arrow showed, is not among them";
}

TEST_F(MapPlayersTest, SquadsFromTwentyFourOnAreNoSquadsAndWithoutATeamNobodyIsAnEnemy) {
  const uint32_t enemy = NewPlayer({2, 24});
  const uint32_t squadless = NewPlayer({1, 24});
  const uint32_t stranger = NewPlayer({3, 4});
  List({local_, enemy, stranger, squadless});
  GuestRef(base_, local_).Set(game::player::kSquad, 24u);
  Read();
  EXPECT_THAT(MapPlayers(), ElementsAre(FieldsAre(squadless, 0, 0, 0, 0, 0, false, false)));
  GuestRef(base_, local_).Set(game::player::kTeam, 0u);
  GuestRef(base_, local_).Set(game::player::kSquad, 4u);
  GuestRef(base_, squadless).Set(game::player::kSquad, 4u);
  Read();
  EXPECT_THAT(MapPlayers(), ElementsAre(FieldsAre(enemy, 0, 0, 0, 0, 0, false, false),
                                        FieldsAre(squadless, 0, 0, 0, 0, 0, false, true)));
}

TEST_F(MapPlayersTest, AnArrowShowsTheEnemyNearestToItWithinOneAndAHalfUnits) {
  const uint32_t seen = NewPlayer({2, 0, {10, 0, 10}});
  const uint32_t beyond = NewPlayer({2, 0, {20, 0, 20}});
  const uint32_t behind_a_friend = NewPlayer({2, 0, {31, 0, 30}});
  const uint32_t friend_ = NewPlayer({1, 0, {30.5f, 0, 30}});
  List({local_, seen, beyond, behind_a_friend, friend_});
  DrawIcon(10, 11.4f);
  DrawIcon(21.5f, 20);
  DrawIcon(30, 30);
  Read();
  EXPECT_THAT(Listed(), ElementsAre(seen, friend_));
}

TEST_F(MapPlayersTest, ASightingLastsAFractionOfASecondWhileTheMapIsDrawnAndFiveSecondsWhenNot) {
  const uint32_t enemy = NewPlayer({2, 0, {10, 0, 10}});
  List({local_, enemy});
  // An arrow stays among the map's icons for a third of a second, so the first read sees it and
  // the later ones do not.
  const auto read_after = [&](qor::Clock::duration wait, bool map_drawn) {
    clock_.Advance(wait);
    if (map_drawn) DrawIcon(-50, -50, /*arrow=*/false);
    Tick(true);
    return Listed();
  };
  DrawIcon(10, 10);
  ASSERT_THAT(read_after(100ms, true), ElementsAre(enemy));
  EXPECT_THAT(read_after(400ms, true), ElementsAre(enemy));
  EXPECT_THAT(read_after(200ms - 1ns, true), ElementsAre(enemy)) << "just under 0.6 s";
  EXPECT_THAT(read_after(100ms, true), IsEmpty()) << "0.7 s after the arrow";

  DrawIcon(10, 10);
  ASSERT_THAT(read_after(100ms, false), ElementsAre(enemy));
  EXPECT_THAT(read_after(5s - 1ns, false), ElementsAre(enemy)) << "the map is not drawn";
  EXPECT_THAT(read_after(100ms, false), IsEmpty()) << "5.1 s after the arrow";
}

TEST_F(MapPlayersTest, ReadsTenTimesASecondAndKeepsTheLastListForASecond) {
  const uint32_t player = NewPlayer({1, 0, {1, 0, 1}});
  List({local_, player});
  Read();
  const auto x = [&] {
    const std::vector<MapPlayer> players = MapPlayers();
    return players.empty() ? kNaN : players[0].x;
  };
  EntityOf(player).Set(game::entity::kPosition, {2, 0, 2});
  clock_.Advance(50ms);
  Tick(true);
  EXPECT_EQ(x(), 1) << "50 ms after the last read";
  clock_.Advance(50ms);
  Tick(true);
  EXPECT_EQ(x(), 2);

  // Lists that cannot be read leave the last one, until it is a second old.
  EntityOf(player).Set(game::entity::kPosition, {3, 0, 3});
  const uint32_t list = Block(260);
  for (const auto& [begin, end] : {std::pair{list, list + 260}, std::pair{list + 8, list}}) {
    SetListBounds(begin, end);
    Read();
    EXPECT_EQ(x(), 2) << "a list of " << static_cast<int32_t>(end - begin) << " bytes";
  }
  SetListBounds(list, list + 256);
  GuestRef(base_, list).Set(qor::ppc::GuestField<uint32_t>{252}, player);
  Read();
  EXPECT_EQ(x(), 3) << "64 players";
  SetRoot(0x7F000000);
  Read();
  clock_.Advance(900ms);
  EXPECT_EQ(x(), 3) << "a second after the last read";
  clock_.Advance(1ns);
  EXPECT_THAT(MapPlayers(), IsEmpty());

  SetRoot(root_);
  Read();
  ASSERT_EQ(x(), 3);
  Tick(/*in_match=*/false);
  EXPECT_THAT(MapPlayers(), IsEmpty()) << "outside a match";
}

}  // namespace
}  // namespace varnok
