/*
 * Keeps a short-lived list of the other players, read from guest memory. MapPlayersTick reads it
 * anew at intervals, matches the minimap's arrows to players by position, and drops enemies
 * without a recent sighting before it publishes the list. MapPlayers hands out a copy until the
 * list is too old. One mutex guards the list, the sightings and the time of the last read, and is
 * released while guest memory is read.
 */
#include "varnok/input/map/map_players.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "qor/base/clock.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/map/capture_points.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kReadInterval = 100ms;
constexpr auto kListLife = 1s;
constexpr Clock::duration kSightingLife = 600ms;
// While the game draws no map it cannot renew a sighting.
constexpr Clock::duration kSightingLifeWithoutMap = 5s;
constexpr auto kSightingKept = 30s;
constexpr uint32_t kMaxListBytes = 259;
constexpr float kWorldEdge = 4096;
constexpr float kSlowestMotion = 0.2f;
constexpr float kArrowReach = 1.5f;

struct PlayerState {
  std::mutex mutex;
  std::vector<MapPlayer> players;
  // When an arrow last stood at each enemy, by address.
  std::map<uint32_t, Clock::time_point> sighted;
  Clock::time_point read_at;
};

// Never destroyed, since guest threads may outlive `main`.
PlayerState& g = *new PlayerState;

struct Allegiance {
  bool HasTeam() const { return team == 1 || team == 2; }

  uint32_t team;
  uint32_t squad;
};

std::optional<Allegiance> ReadAllegiance(const GuestView& player) {
  // The class words are checked first, so that team and squad are not taken from an object of
  // another type.
  if (player.Get(game::player::kClasses) != game::player::kTypes) return std::nullopt;
  return Allegiance{player.Get(game::player::kTeam), player.Get(game::player::kSquad)};
}

std::optional<MapPlayer> ReadPlayer(const GuestView& object, Allegiance local) {
  const std::optional<Allegiance> side = ReadAllegiance(object);
  if (!side || !side->HasTeam()) return std::nullopt;
  const GuestView entity = object.Follow(game::player::kEntity, game::kLevelObjects);
  if (entity.Get(game::kClass) != game::entity::kType) return std::nullopt;
  const auto [x, y, z] = entity.Get(game::entity::kPosition);
  // Written as a negated test so that a NaN coordinate is rejected too.
  if (!(std::abs(x) <= kWorldEdge && std::abs(z) <= kWorldEdge)) return std::nullopt;

  MapPlayer player{object.address(), x, y, z};
  const auto [motion_x, motion_y, motion_z] = entity.Get(game::entity::kMotion);
  // Slower or non-finite motion leaves both components at their default of 0, which readers take
  // as standing.
  if (std::isfinite(motion_x) && std::isfinite(motion_z) &&
      std::hypot(motion_x, motion_z) >= kSlowestMotion) {
    player.motion_x = motion_x;
    player.motion_z = motion_z;
  }
  // While the local player has no team, nobody counts as an enemy, and so nobody is dropped for
  // want of a sighting.
  player.enemy = local.HasTeam() && side->team != local.team;
  player.squad_mate =
      !player.enemy && side->squad == local.squad && side->squad < game::player::kNoSquad;
  return player;
}

std::optional<std::vector<MapPlayer>> ReadPlayers(const uint8_t* base) {
  const GuestView root = GuestView(base, game::players::kCurrent).Follow({0}, game::kLevelObjects);
  const GuestView local = root.Follow(game::players::kLocal, game::kLevelObjects);
  const std::optional<Allegiance> local_side = ReadAllegiance(local);
  const GuestList list(root.At(game::players::kListOffset), game::kLevelObjects);
  // Nothing is returned for a failed read, as distinct from an empty list, so the caller can keep
  // what it had.
  if (!local_side || !list.IsSound(kMaxListBytes)) return std::nullopt;

  std::vector<MapPlayer> players;
  for (uint32_t offset = 0; offset < list.bytes(); offset += sizeof(uint32_t)) {
    const GuestView object = list.begin.Follow({offset}, game::kLevelObjects);
    if (object.address() == local.address()) continue;
    if (const auto player = ReadPlayer(object, *local_side)) players.push_back(*player);
  }
  return players;
}

std::vector<MapIcon> MinimapArrows(std::vector<MapIcon> icons) {
  std::erase_if(icons,
                [](const MapIcon& icon) { return Texel::At(icon.left, icon.top) != kPlayerArrow; });
  return icons;
}

// Returns the nearest player less than 1.5 away on the ground plane, or null. The pointer leads
// into the vector and lasts only until that changes.
const MapPlayer* PlayerAt(const MapIcon& arrow, const std::vector<MapPlayer>& players) {
  const MapPlayer* found = nullptr;
  float nearest = kArrowReach;
  for (const MapPlayer& player : players) {
    if (const float distance = std::hypot(player.x - arrow.x, player.z - arrow.z);
        distance < nearest) {
      nearest = distance;
      found = &player;
    }
  }
  return found;
}

// Under the mutex.
void DropUnseenEnemies(std::vector<MapPlayer>& players, const std::vector<MapIcon>& icons,
                       Clock::time_point now) {
  for (const MapIcon& arrow : MinimapArrows(icons)) {
    // Friends are candidates as well, so an arrow standing on a friend is not credited to an enemy
    // slightly further off.
    const MapPlayer* player = PlayerAt(arrow, players);
    if (player && player->enemy) g.sighted[player->address] = now;
  }
  // An enemy last seen 2 s ago is dropped while icons are present, but kept while there are none.
  const Clock::duration life = icons.empty() ? kSightingLifeWithoutMap : kSightingLife;
  std::erase_if(players, [&](const MapPlayer& player) {
    const auto sighting = g.sighted.find(player.address);
    return player.enemy && (sighting == g.sighted.end() || now - sighting->second >= life);
  });
  // Sightings outlive both limits, so one that is 3 s old counts again if the map disappears.
  // Removing them after 30 s keeps the table from growing with stale addresses.
  std::erase_if(g.sighted, [&](const auto& entry) { return now - entry.second > kSightingKept; });
}

}  // namespace

void MapPlayersTick(const uint8_t* base, bool in_match) {
  const auto now = Clock::now();
  std::unique_lock lock(g.mutex);
  if (!in_match) {
    g.players.clear();
    g.sighted.clear();
    return;
  }
  if (now - g.read_at < kReadInterval) return;
  // Reading the guest and fetching the icons happen without the lock, so callers of MapPlayers do
  // not wait for them.
  lock.unlock();

  std::optional<std::vector<MapPlayer>> players = ReadPlayers(base);
  // The time of the last read stays as it was, so the next tick tries again at once and the old
  // list expires after a second of failures.
  if (!players) return;
  const std::vector<MapIcon> icons = MapIcons();

  lock.lock();
  DropUnseenEnemies(*players, icons, now);
  g.players = std::move(*players);
  g.read_at = now;
}

std::vector<MapPlayer> MapPlayers() {
  std::lock_guard lock(g.mutex);
  return Clock::now() - g.read_at <= kListLife ? g.players : std::vector<MapPlayer>();
}

}  // namespace varnok
