/*
 * Moves a zoomed submachine gun to the eye by handing prismark a matrix that grows with the zoom
 * blend. At each update of the weapon view, ApplySmgSights asks the game for the held weapon and
 * the blend, sorts the weapon by its name, switches the zoom blur off and passes on the matrix
 * from SightMove. g_held carries the last weapon from call to call without a lock, so the calls
 * must stay on one thread, while the blur record has its own mutex. The blur comes back once the
 * feature's flag is found off.
 */
#include "varnok/input/look/smg_sights.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>

#include "prismark/prismark.h"
#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "qor/ppc/guest_call.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"

namespace varnok {
namespace {

constexpr uint32_t kLongestName = 48;
constexpr uint32_t kMostZoomLevels = 4;
constexpr uint32_t kLastBlurFilter = 8;
constexpr double kLoggedChange = 0.4;
constexpr double kHidesCrosshair = 0.3;
constexpr double kMoves = 0.001;

// A zoom level whose blur was switched off, and the weapon data that leads to it.
struct OwnBlur {
  uint32_t value;
  uint32_t weapon_data;
  uint32_t level;
};

std::mutex g_blur_mutex;
std::map<uint32_t, OwnBlur> g_blur_own;

// Touched by the weapon view's hook alone.
struct Held {
  uint32_t last_data = 0;
  bool smg = false;
  std::string name;
  uint32_t pose_data = 0;
  bool japanese = true;
  double said = -1;
};
Held g_held;

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string WeaponName(const uint8_t* base, const GuestView& data) {
  const uint32_t begin = data.Get(game::weapon_data::kNameBegin);
  const uint32_t end = data.Get(game::weapon_data::kNameEnd);
  // The end is checked first so that the unsigned difference cannot wrap. The empty name returned
  // here makes Classify take the weapon as not an SMG.
  if (begin == 0 || end <= begin || end - begin > kLongestName) return {};
  std::string name;
  for (uint32_t at = begin; at < end; ++at) {
    name += static_cast<char>(GuestView(base, at).Get<uint8_t>());
  }
  return name;
}

// The zoom level i of the weapon data, when the chain to it is sound.
GuestRef ZoomLevel(uint8_t* base, uint32_t weapon_data, uint32_t i) {
  const GuestRef data(base, weapon_data, game::kWeaponData);
  const GuestRef zoom = data.Follow(game::weapon_data::kZoomData, game::kWeaponData);
  const uint32_t count = zoom.Get(game::zoom_data::kLevelCount);
  if (!zoom || count > kMostZoomLevels || i >= count) return {};
  const GuestRef levels = zoom.Follow(game::zoom_data::kLevels, game::kWeaponData);
  // The table holds 4-byte guest addresses, so level 2 is followed from offset 8.
  return levels.Follow({i * 4}, game::kWeaponData);
}

// Only where the level is still the one switched off, in the same weapon's data, and still off:
// the level's memory may since belong to something else.
void PutBlurBack(uint8_t* base) {
  for (const auto& [address, own] : g_blur_own) {
    const GuestRef level = ZoomLevel(base, own.weapon_data, own.level);
    if (level.address() == address && level.Get(game::zoom_level::kBlurFilter) == 0) {
      level.Set(game::zoom_level::kBlurFilter, own.value);
    }
  }
  // Levels that failed the check are forgotten too, so the next switch-off starts from an empty
  // record.
  g_blur_own.clear();
}

void SwitchBlurOff(uint8_t* base, uint32_t weapon_data) {
  for (uint32_t i = 0; i < kMostZoomLevels; ++i) {
    const GuestRef level = ZoomLevel(base, weapon_data, i);
    const uint32_t filter = level.Get(game::zoom_level::kBlurFilter);
    // A filter of 0 is off already and one above 8 is outside the accepted range; neither is
    // recorded or written.
    if (!level || filter < 1 || filter > kLastBlurFilter) continue;
    // Recorded before the 0 is written, or the value to restore would be lost.
    if (!g_blur_own.try_emplace(level.address(), OwnBlur{filter, weapon_data, i}).second) continue;
    level.Set(game::zoom_level::kBlurFilter, 0u);
    QOR_LOG_INFO(
        "VN SMG sights: zoom level {}'s foreground blur (filter {}) off while the sights "
        "are used",
        i, filter);
  }
}

// The blur switch: puts back what was switched off, or switches off the blur of the weapon data's
// zoom levels while nothing is switched off yet.
void ZoomBlur(uint8_t* base, uint32_t weapon_data, bool off) {
  std::lock_guard lock(g_blur_mutex);
  if (!off) {
    if (!g_blur_own.empty()) PutBlurBack(base);
  } else if (g_blur_own.empty()) {
    SwitchBlurOff(base, weapon_data);
  }
}

void Classify(const uint8_t* base, const GuestView& data) {
  // The name is read and logged only when the data address changes, not at each update.
  if (data.address() == g_held.last_data) return;
  g_held.last_data = data.address();
  g_held.name = WeaponName(base, data);
  const std::string lower = Lower(g_held.name);
  g_held.smg =
      lower.find("thompson") != std::string::npos || lower.find("100") != std::string::npos;
  QOR_LOG_INFO("VN SMG sights: holding {} ({})",
               g_held.name.empty() ? "a weapon without a name" : g_held.name,
               g_held.smg ? "an SMG" : "not an SMG");
}

// The held weapon's data and the zoom blend, from the game's routines on a copy of the context.
std::optional<std::pair<uint32_t, double>> HeldWeapon(PPCContext& ctx, uint8_t* base, uint32_t view,
                                                      const WeaponRoutines& routines) {
  if (!routines.held_weapon || !routines.zoom_first || !routines.zoom_blend) return std::nullopt;
  qor::ppc::GuestCallScope scope(ctx, base);
  const uint32_t weapon = scope.Call(routines.held_weapon, view, 0u);
  const uint32_t data = GuestView(base, weapon).Get(game::weapon::kData);
  if (weapon == 0 || data == 0) return std::nullopt;
  // zoom_blend has to run last, since the blend is read from f1 straight after it.
  routines.zoom_first(ctx, base);
  routines.zoom_blend(ctx, base);
  // Within 0 to 1 the easing in SightMove stays there too, so the gun does not go past its offset.
  return std::pair(data, std::clamp(ctx.f1.f64, 0.0, 1.0));
}

}  // namespace

std::array<float, 16> SightMove(const char* sight, double zoom) {
  double v[6] = {};
  // Three offsets, then three angles in degrees. Reading stops at the first number that does not
  // parse and the rest stay 0, so a short text leaves those parts unmoved.
  std::sscanf(sight, "%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // Eases in and out: a blend of 0.25 gives 0.15625, while 0, 0.5 and 1 stay as they are.
  const double s = zoom * zoom * (3 - 2 * zoom);
  // The angles are scaled before their sines and cosines are taken, which keeps the matrix a true
  // rotation at each blend: 90 degrees at blend 0.5 turns by 45.
  const double radians = std::numbers::pi / 180 * s;
  const double c1 = std::cos(v[3] * radians), s1 = std::sin(v[3] * radians);
  const double c2 = std::cos(v[4] * radians), s2 = std::sin(v[4] * radians);
  const double c3 = std::cos(v[5] * radians), s3 = std::sin(v[5] * radians);
  // For column vectors: a turn about y by the first angle, then about x by the second, then about
  // z by the third, with the offset added last.
  const double rows[16] = {c1 * c3 - s1 * s2 * s3,
                           -c2 * s3,
                           s1 * c3 + c1 * s2 * s3,
                           v[0] * s,
                           c1 * s3 + s1 * s2 * c3,
                           c2 * c3,
                           s1 * s3 - c1 * s2 * c3,
                           v[1] * s,
                           -s1 * c2,
                           s2,
                           c1 * c2,
                           v[2] * s,
                           0,
                           0,
                           0,
                           1};
  std::array<float, 16> move;
  std::ranges::transform(rows, move.begin(),
                         [](double value) { return static_cast<float>(value); });
  return move;
}

void ApplySmgSights(PPCContext& ctx, uint8_t* base, uint32_t view, float degrees,
                    const WeaponRoutines& routines) {
  // Comes before the view check, so that the blur is put back even without a view. No weapon data
  // is needed, as each record carries its own.
  if (!FLAGS_vn_smg_sights.Get()) return ZoomBlur(base, 0, /*off=*/false);
  if (view == 0) return;
  const auto held = HeldWeapon(ctx, base, view, routines);
  if (!held) return;
  const auto [data_address, zoom] = *held;
  const GuestView data(base, data_address);
  Classify(base, data);
  if (g_held.smg) ZoomBlur(base, data_address, /*off=*/true);
  // The last logged blend starts at -1, so the first call logs; after that a zoom from 0 to 1 adds
  // at most two lines.
  if (std::abs(zoom - g_held.said) > kLoggedChange) {
    g_held.said = zoom;
    QOR_LOG_INFO("VN SMG sights: zoom blend {:.2f} ({})", zoom,
                 g_held.smg ? "moving the gun" : "not an SMG");
  }
  if (!g_held.smg) return;
  if (data_address != g_held.pose_data) {
    g_held.pose_data = data_address;
    // Only SMGs get here, so a name without "thompson" is one that matched "100".
    g_held.japanese = Lower(g_held.name).find("thompson") == std::string::npos;
  }
  if (zoom <= kMoves) return;
  if (zoom > kHidesCrosshair && FLAGS_vn_smg_sights_no_crosshair.Get()) prismark::HideCrosshair();
  // A copy, taken under the flag's lock, while the menu may set it.
  const std::string sight = (g_held.japanese ? FLAGS_vn_smg_sight_jp : FLAGS_vn_smg_sight_us).Get();
  const std::array<float, 16> move = SightMove(sight.c_str(), zoom);
  prismark::SetWeaponLayerMove(move.data(), degrees);
}

}  // namespace varnok
