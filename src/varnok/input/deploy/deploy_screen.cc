/*
 * Finds what lies under a place on the deploy screen's stage and turns clicks into work for the
 * pad read. Cards, buttons and the Enter key only queue timed pad presses, while a click on the
 * map sets a target with a direction and a limit for stepping to it. The hit tests touch no shared
 * state. The click handlers hold the deploy mutex throughout, so a caller must not hold it
 * already.
 */
#include "varnok/input/deploy/deploy_screen.h"

#include <algorithm>

#include "qor/logging/log.h"
#include "varnok/input/deploy/deploy_state.h"

namespace varnok {
namespace {

constexpr uint16_t kDpadLeft = 0x0004;
constexpr uint16_t kDpadRight = 0x0008;
constexpr float kCardTop = 217, kCardBottom = 497;
// Left and right edges by the card's place on the screen, not by kit; kKitOfCard gives the kit.
// The right edge is outside, and the gaps, such as 251 to 257, belong to no card.
constexpr std::array<std::array<float, 2>, 3> kCards{{{102, 251}, {257, 406}, {412, 561}}};
constexpr float kMapLeft = 623, kMapRight = 1180, kMapTop = 119, kMapBottom = 497;
// 30 units squared, which spares PointNear a square root.
constexpr float kNearSquared = 900;

constexpr StagePoint kSpawnMode[] = {{92, 540},      {129, 534.5}, {195.5, 528}, {254, 523.5},
                                     {315.5, 520.5}, {319, 529.5}, {324, 544.5}, {320.5, 553.5},
                                     {254, 559.5},   {179, 564.5}, {129, 568},   {95, 569},
                                     {90.5, 554.5}};
constexpr StagePoint kEnter[] = {{90.5, 576}, {129, 572},  {195.5, 568}, {254, 566},
                                 {258, 567},  {264, 591},  {261.5, 596}, {195.5, 602},
                                 {129, 607},  {97.5, 609}, {90.5, 603},  {90, 589.5}};
constexpr StagePoint kBack[] = {{89, 616},     {129, 612},   {169, 607.5},   {185.5, 606},
                                {189, 609.5},  {190.5, 636}, {187.5, 642.5}, {129, 645.5},
                                {91.5, 647.5}, {88, 632}};
// PressEnterKey takes the entry at index 1, so the order matters.
constexpr std::array<DeployButton, 3> kDeployButtons{{
    {"spawn mode", 0x8000, kSpawnMode},
    {"enter battle", 0x1000, kEnter},
    {"back", 0x2000, kBack},
}};

// The screen numbers the points against the order in which they were read: of five, read_index 0
// is number 4 and read_index 4 is number 0.
int SpawnNumber(const CapturePoint& point, size_t count) {
  return static_cast<int>(count) - 1 - static_cast<int>(point.read_index);
}

// The owner of the last of our own points on the HUD; else of the screen's point; else 0.
int32_t PlayersTeam(const DeployState& g, const std::vector<CapturePoint>& points) {
  int32_t team = 0;
  for (const CapturePoint& point : points) {
    if (point.hud_team == 1 && point.owner_team != 0) team = point.owner_team;
  }
  if (team != 0) return team;
  for (const CapturePoint& point : points) {
    if (SpawnNumber(point, points.size()) == g.screen_point) return point.owner_team;
  }
  return 0;
}

// Down when the way down the screen's list is no longer than the way up.
bool StepsDown(int32_t from, int32_t to, const std::vector<int32_t>& list) {
  const auto i = std::ranges::find(list, from), t = std::ranges::find(list, to);
  if (i == list.end() || t == list.end()) return true;
  const int m = static_cast<int>(list.size());
  const int down =
      (m - static_cast<int>(i - list.begin()) + static_cast<int>(t - list.begin())) % m;
  return down <= m - down;
}

}  // namespace

std::span<const DeployButton> DeployButtons() { return kDeployButtons; }

std::optional<int> KitCardAt(StagePoint point) {
  if (point.y < kCardTop || point.y >= kCardBottom) return std::nullopt;
  for (int card = 0; card < static_cast<int>(kCards.size()); ++card) {
    if (point.x >= kCards[card][0] && point.x < kCards[card][1]) return card;
  }
  return std::nullopt;
}

bool InMap(StagePoint point) {
  return point.x >= kMapLeft && point.x < kMapRight && point.y >= kMapTop && point.y < kMapBottom;
}

bool InPolygon(std::span<const StagePoint> corners, StagePoint point) {
  bool inside = false;
  // `j` trails `i` and starts at the last corner, which closes the outline. With no corners the
  // loop never runs and the answer is false.
  for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
    const StagePoint a = corners[i], b = corners[j];
    // Only an edge with its ends on different sides of the point's height counts. That skips level
    // edges, so the division below is never by zero, and a shared corner is not counted twice.
    if ((a.y > point.y) != (b.y > point.y) &&
        point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

StagePoint MapPlace(const CapturePoint& point) {
  // A turn of about 20 degrees with a scale of about 0.33. The world's origin lands at (920.03,
  // 358.16), and 100 units along x move the mark 31.2 right and 11.4 up.
  return {0.31191f * point.x + 0.113804f * point.z + 920.03f,
          -0.113804f * point.x + 0.31191f * point.z + 358.16f};
}

std::optional<size_t> PointNear(StagePoint mouse, const std::vector<CapturePoint>& points) {
  std::optional<size_t> nearest;
  float best = kNearSquared;
  for (size_t i = 0; i < points.size(); ++i) {
    const StagePoint place = MapPlace(points[i]);
    if (!InMap(place)) continue;
    const float dx = place.x - mouse.x, dy = place.y - mouse.y;
    // Strictly less, so a point exactly 30 units away is missed, and of two equally near the
    // earlier one stays.
    if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = i;
  }
  return nearest;
}

// `card` must be 0 to 2, as KitCardAt returns it, because it indexes kKitOfCard unchecked.
void ClickKitCard(int card) {
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  const int kit = kKitOfCard[card];
  if (g.screen_kit < 0 || g.screen_kit > 2) {
    g.Queue({.buttons = card == 0 ? kDpadLeft : kDpadRight});
    QOR_LOG_INFO("VN spawn mouse: kit card {} clicked, the chosen kit not known yet: one step",
                 card);
    return;
  }
  // Steps to the left round the ring of three; adding 3 undoes C++'s negative remainder. From kit
  // 1 to kit 0, -1 becomes 2, and two steps left are one step right. With 0 the card is already
  // chosen and nothing is queued.
  const int d = ((kit - g.screen_kit) % 3 + 3) % 3;
  if (d == 1) g.Queue({.buttons = kDpadLeft});
  if (d == 2) g.Queue({.buttons = kDpadRight});
  QOR_LOG_INFO("VN spawn mouse: kit card {} clicked (kit {}, was {})", card, kit, g.screen_kit);
}

void ClickButton(const DeployButton& button) {
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  g.Queue({.buttons = button.buttons});
  QOR_LOG_INFO("VN spawn mouse: {} clicked", button.label);
}

void PressEnterKey() {
  const DeployButton& enter = kDeployButtons[1];
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  g.Queue({.buttons = enter.buttons});
  QOR_LOG_INFO("VN spawn mouse: Enter pressed: {}", enter.label);
}

void ClickMap(StagePoint mouse, const std::vector<CapturePoint>& points) {
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  const std::optional<size_t> near = PointNear(mouse, points);
  // A click on empty map leaves an earlier target in force.
  if (!near) {
    QOR_LOG_INFO(
        "VN spawn mouse: map clicked at stage {:.0f}, {:.0f}: {} (number {}); the screen "
        "is on {}",
        mouse.x, mouse.y, "no point there", -1, g.screen_point);
    return;
  }
  const CapturePoint& point = points[*near];
  g.SetTarget(SpawnNumber(point, points.size()));
  const int32_t team = PlayersTeam(g, points);
  // Team 0 means that the side is not known, and then any point is accepted. A refused click also
  // drops the earlier target, which SetTarget has overwritten.
  if (team != 0 && team != point.owner_team) {
    QOR_LOG_INFO("VN spawn mouse: {} is not the team's: no spawn there", point.name);
    g.target = kNoPoint;
  }
  std::vector<int32_t> list;
  for (const CapturePoint& each : points) {
    if (team != 0 && each.owner_team == team) list.push_back(SpawnNumber(each, points.size()));
  }
  // StepsDown relies on this order.
  std::ranges::sort(list, std::greater{});
  // One round of the team's points is enough to meet the target. With no known team the list is
  // empty, so the limit is 1 and the direction down.
  g.step_limit = list.size() >= 2 ? static_cast<int32_t>(list.size()) : 1;
  g.down = StepsDown(g.screen_point, g.target, list);
  QOR_LOG_INFO(
      "VN spawn mouse: map clicked at stage {:.0f}, {:.0f}: {} (number {}); the screen is on {}",
      mouse.x, mouse.y, point.name, g.target, g.screen_point);
}

}  // namespace varnok
