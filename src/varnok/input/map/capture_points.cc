/*
 * Reads the current level's capture points from guest memory, gives them letters in a fixed order
 * and keeps for a short time what the HUD drew. The tick and the functions that take a guest base
 * go through Points, which reads anew once its interval has passed; CapturePoints and MapIcons
 * only copy what is held and leave out stale notes. Flag states and icons come in through the two
 * Note functions and expire by age. One mutex guards all of it and is not recursive, so the
 * helpers that use the state expect it held already.
 */
#include "varnok/input/map/capture_points.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "qor/base/clock.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/input/guest/layout.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kReadInterval = 250ms;
constexpr auto kFlagStateLife = 500ms;
constexpr auto kIconLife = 330ms;
constexpr auto kIconKept = 2s;
constexpr size_t kIconsBeforePruning = 512;
constexpr uint32_t kLastObjectKind = 1024;
constexpr uint32_t kMaxListBytes = 256;
constexpr uint32_t kMaxNameLength = 63;
constexpr uint32_t kLastTeam = 2;
constexpr int kAlphabet = 26;
constexpr float kFlagReach = 20;

// An empty time marks a letter without a note, so that its default state does not pass for a
// neutral flag.
struct NotedFlag {
  FlagState state;
  std::optional<Clock::time_point> at;
};

struct MapIconSeen {
  MapIcon icon;
  uint64_t order;
  Clock::time_point at;
};

struct MapState {
  std::mutex mutex;
  std::vector<CapturePoint> points;
  Clock::time_point read_at;
  std::array<NotedFlag, kFlagLetters> flags;
  std::map<uint32_t, MapIconSeen> icons;
  uint64_t icon_order = 0;
};

// Never destroyed, since guest threads may outlive `main`.
MapState& g = *new MapState;

std::optional<CapturePoint> ReadPoint(const GuestView& object) {
  namespace layout = game::capture_component;
  if (object.Get(game::kClass) != game::capture_point::kType) return std::nullopt;
  const GuestView component = object.Follow(game::capture_point::kComponent, game::kLevelObjects);
  if (component.Get(game::kClass) != layout::kType) return std::nullopt;
  const auto [x, y, z] = component.Get(layout::kPosition);
  // Unsigned, so a value that would read as negative is also above the last team and becomes 0,
  // nobody.
  const uint32_t owner = object.Get(game::capture_point::kOwner);
  return CapturePoint{
      .address = object.address(),
      .id = component.Get(layout::kId),
      .name = component.Follow(layout::kName, game::kLevelTexts).PrintableText(kMaxNameLength),
      .x = x,
      .y = y,
      .z = z,
      .lettered = component.Get(layout::kIsShown) && !component.Get(layout::kIsBase),
      .owner_team = owner > kLastTeam ? 0 : static_cast<int32_t>(owner)};
}

std::vector<CapturePoint> ReadPoints(const uint8_t* base) {
  const GuestView lists = GuestView(base, game::level::kCurrent)
                              .Follow({0}, game::kLevelObjects)
                              .Follow(game::level::kObjectStore, game::kLevelObjects)
                              .Follow(game::object_store::kLists, game::kLevelObjects);
  const auto kind = GuestView(base, game::object_store::kCapturePointKind).Get<uint16_t>();
  // The kind comes from guest memory and picks the list below, so it is bounded first.
  if (kind > kLastObjectKind) return {};
  const GuestList list(lists.At(kind * game::object_store::kListSize), game::kLevelObjects);
  if (!list.IsSound(kMaxListBytes)) return {};

  std::vector<CapturePoint> points;
  for (uint32_t offset = 0; offset < list.bytes(); offset += sizeof(uint32_t)) {
    if (auto point = ReadPoint(list.begin.Follow({offset}, game::kLevelObjects))) {
      // Taken before GiveLetters sorts. Skipped objects leave no gap: if only the first and third
      // are points, they get 0 and 1.
      point->read_index = points.size();
      points.push_back(std::move(*point));
    }
  }
  return points;
}

void GiveLetters(std::vector<CapturePoint>& points) {
  std::ranges::stable_sort(points, {}, [](const CapturePoint& point) {
    // False sorts before true, so the lettered points come first, then id and name decide instead
    // of the place in the game's list. OwnerInFlagRow relies on this order.
    return std::tuple(!point.lettered, point.id, std::string_view(point.name));
  });
  for (int next = 0; CapturePoint & point : points) {
    // A 27th lettered point keeps -1 but still counts as lettered.
    if (point.lettered && next < kAlphabet) point.letter = next++;
  }
}

void LogPoints(const std::vector<CapturePoint>& points) {
  std::string letters;
  for (const CapturePoint& point : points) {
    if (point.letter >= 0) letters += fmt::format(" {:c} {}", 'A' + point.letter, point.name);
  }
  QOR_LOG_INFO("VN flags: {} capture points in this level{}{}", points.size(),
               letters.empty() ? "" : ":", letters);
}

// Under the mutex.
const std::vector<CapturePoint>& Points(const uint8_t* base) {
  if (const auto now = Clock::now(); now - g.read_at > kReadInterval) {
    // Set before the reading, so that a read that finds nothing also waits out the interval.
    g.read_at = now;
    std::vector<CapturePoint> points = ReadPoints(base);
    GiveLetters(points);
    // Leaving a match empties the list, so the next level's points are logged even when there are
    // as many as before.
    if (points.size() != g.points.size()) LogPoints(points);
    g.points = std::move(points);
  }
  return g.points;
}

// Under the mutex.
std::optional<FlagState> FlagStateOf(int letter) {
  // Also turns away the -1 of a point without a letter, which CapturePoints passes in.
  if (letter < 0 || letter >= kFlagLetters) return std::nullopt;
  const NotedFlag& flag = g.flags[letter];
  if (!flag.at || Clock::now() - *flag.at >= kFlagStateLife) return std::nullopt;
  return flag.state;
}

}  // namespace

void CapturePointsTick(const uint8_t* base, bool in_match) {
  std::lock_guard lock(g.mutex);
  if (in_match) {
    Points(base);
    return;
  }
  g.points.clear();
  g.icons.clear();
  g.flags = {};
}

std::vector<CapturePoint> CapturePoints() {
  std::lock_guard lock(g.mutex);
  std::vector<CapturePoint> points = g.points;
  for (CapturePoint& point : points) {
    if (const auto state = FlagStateOf(point.letter)) {
      point.hud_team = state->team;
      point.blink = state->blink;
    }
  }
  return points;
}

std::vector<MapIcon> MapIcons() {
  std::lock_guard lock(g.mutex);
  const auto now = Clock::now();
  std::vector<const MapIconSeen*> recent;
  for (const auto& [element, seen] : g.icons) {
    if (now - seen.at < kIconLife) recent.push_back(&seen);
  }
  // The map runs in order of element, so the drawing order has to be restored. The pointers stay
  // good because the mutex keeps the map unchanged.
  std::ranges::sort(recent, {}, &MapIconSeen::order);
  std::vector<MapIcon> icons(recent.size());
  std::ranges::transform(recent, icons.begin(), &MapIconSeen::icon);
  return icons;
}

std::string CapturePointTitle(const std::string& name) {
  std::string_view rest = name;
  // The longer prefix is tried first, as the shorter one would match too and leave "BASE_" in the
  // title.
  if (!qor::ConsumePrefix(rest, "CQ_MP_BASE_")) qor::ConsumePrefix(rest, "CQ_MP_");
  for (const std::string_view map : {"WAKE_", "CANAL_", "IWO_", "CORAL_"}) {
    // A name that is no more than the map's prefix is kept, or the title would be empty.
    if (rest.size() > map.size()) qor::ConsumePrefix(rest, map);
  }
  if (rest == "AIRSUPERIORITY") return "Air Superiority";
  std::string title;
  for (bool begins_word = true; const char c : rest) {
    // "NORTH_HILL" becomes "North Hill".
    title += c == '_' ? ' ' : begins_word ? qor::ToUpper(c) : qor::ToLower(c);
    begins_word = c == '_';
  }
  return title;
}

std::optional<int> LetterNear(const uint8_t* base, float x, float z) {
  std::lock_guard lock(g.mutex);
  std::optional<int> letter;
  // Squared like the distances, so 400: a point 12 and 9 units off gives 225 and is near, one
  // exactly 20 off is not. Height plays no part.
  float nearest = kFlagReach * kFlagReach;
  for (const CapturePoint& point : Points(base)) {
    const float squared = (point.x - x) * (point.x - x) + (point.z - z) * (point.z - z);
    if (point.letter >= 0 && squared < nearest) {
      nearest = squared;
      letter = point.letter;
    }
  }
  // An empty optional compares less than a number, so finding nothing stays empty. Checked after
  // the search, so that a farther point does not stand in for the nearest when that one has no
  // picture.
  return letter < kFlagLetters ? letter : std::nullopt;
}

std::optional<int32_t> OwnerInFlagRow(const uint8_t* base, uint32_t row_length, uint32_t letter) {
  std::lock_guard lock(g.mutex);
  const std::vector<CapturePoint>& points = Points(base);
  // Lettered points lead the list, so once the counts agree a place in the row is also an index
  // into the points.
  if (row_length != std::ranges::count_if(points, &CapturePoint::lettered) ||
      row_length > kFlagLetters || letter >= row_length) {
    return std::nullopt;
  }
  return points[letter].owner_team;
}

void NoteFlagState(int letter, FlagState state) {
  std::lock_guard lock(g.mutex);
  // The letter is used as an index and must be from 0 to below kFlagLetters, as those from
  // LetterNear are.
  g.flags[letter] = {state, Clock::now()};
}

std::optional<FlagState> RecentFlagState(int letter) {
  std::lock_guard lock(g.mutex);
  return FlagStateOf(letter);
}

void NoteMapIcon(uint32_t element, const MapIcon& icon) {
  std::lock_guard lock(g.mutex);
  const auto now = Clock::now();
  // Past 512 entries only icons older than 2 s go, so the map can still grow beyond that.
  if (g.icons.size() > kIconsBeforePruning) {
    std::erase_if(g.icons, [&](const auto& entry) { return now - entry.second.at > kIconKept; });
  }
  // An element drawn again gets a new number and so moves to the end of the drawing order.
  g.icons[element] = {icon, ++g.icon_order, now};
}

}  // namespace varnok
