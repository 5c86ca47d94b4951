/*
 * Acts on the rectangle that the game's icon look-up has just written. LookUpIcon saves the
 * registers it needs, runs the look-up and picks a follow-up by return address. Each follow-up
 * recognises a flag by its top left texel, finds the letter from a position or a row index, and
 * overwrites the rectangle with the lettered flag's. The map's follow-up also notes each flag's
 * state, which the row's follow-up prefers when it is recent.
 */
#include "varnok/input/map/icon_lookup.h"

#include <algorithm>
#include <cmath>

#include "qor/base/clock.h"
#include "qor/ppc/context.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

constexpr game::Field<game::Float4> kEdges{0};
// The icons of the three teams' flags follow one another.
constexpr uint32_t kFirstFlagIcon = 137;
constexpr std::chrono::milliseconds kBlinkPhase{250};

Texel CornerOf(const GuestRef& rect) {
  const game::Float4 edges = rect.Get(kEdges);
  return Texel::At(edges[0], edges[1]);
}

void Show(const GuestRef& rect, const IconRect& icon) {
  constexpr float kWidth = kIconAtlasWidth, kHeight = kIconAtlasHeight;
  rect.Set(kEdges, {icon.x / kWidth, icon.y / kHeight, (icon.x + icon.width) / kWidth,
                    (icon.y + icon.height) / kHeight});
}

std::optional<int> TeamOf(const std::array<Texel, kFlagTeams>& flags, Texel corner) {
  // The index found is the team. Exact comparison works because Texel::At has rounded the
  // fractions to whole texels.
  const auto found = std::ranges::find(flags, corner);
  return found == flags.end() ? std::nullopt : std::optional<int>(found - flags.begin());
}

// Cut to the shape of the small flags.
IconRect MapFlag(int team, int letter) {
  const IconRect flag = LetteredFlag(team, letter);
  // 30 by 21 has the same proportions as the small flag's 20 by 14, so the picture is not
  // distorted, and the cut still holds the whole letter mask.
  return {flag.x + 1, flag.y + 5, 30, 21};
}

// The phase comes from the clock itself, not from when a blink began, so flags blink in step. At
// 1300 ms the quotient is 5, which is odd, so the flag is out.
bool IsBlinkedOut() { return qor::Clock::now().time_since_epoch() / kBlinkPhase % 2 != 0; }

}  // namespace

void LookUpIcon(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  // The registers are read before the body runs, because it is free to overwrite them.
  const uint32_t caller = static_cast<uint32_t>(ctx.lr);
  const uint32_t icon = ctx.r4.u32;
  const GuestRef rect(base, ctx.r6.u32, game::kLevelObjects);
  const bool blink = (ctx.r7.u32 & 0xFF) != 0;
  const uint32_t r28 = ctx.r28.u32;
  const uint32_t r31 = ctx.r31.u32;
  body(ctx, base);
  if (ctx.r3.u32 == 0 || !rect) return;
  if (caller == game::caller::kMapIcon) AfterMapIcon(base, rect, r28, icon, blink);
  if (caller == game::caller::kWorldMarker) AfterWorldMarker(base, rect, r31);
  if (caller == game::caller::kFlagRow) AfterFlagInRow(base, rect, r28, r31);
}

void AfterMapIcon(const uint8_t* base, const GuestRef& rect, uint32_t element, uint32_t icon,
                  bool blink) {
  if (!game::kLevelObjects.Holds(element)) return;
  const auto [x, y, z] =
      GuestView(base, element).At(game::map_element::kPositionOffset).Get<game::Float3>();
  // Taken before Show can replace the rectangle; the tests below need the picture that the game
  // chose.
  const Texel corner = CornerOf(rect);
  const std::optional<int> pictured_team = TeamOf(kSmall, corner);
  // The subtraction is unsigned: icons 137 to 139 give 0 to 2, while a smaller number wraps to a
  // huge one and fails.
  const bool is_flag_icon = icon - kFirstFlagIcon < kFlagTeams;

  if (const auto letter = pictured_team || is_flag_icon ? LetterNear(base, x, z) : std::nullopt) {
    if (is_flag_icon) NoteFlagState(*letter, {static_cast<int32_t>(icon - kFirstFlagIcon), blink});
    if (pictured_team && FlagLettersInUse()) Show(rect, MapFlag(*pictured_team, *letter));
  }

  // Read anew, so that the noted icon has the lettered flag's rectangle if it was swapped in
  // above.
  const auto [left, top, right, bottom] = rect.Get(kEdges);
  if (corner != Texel{kBlankIcon.x, kBlankIcon.y} && right > left && bottom > top &&
      std::isfinite(x) && std::isfinite(z)) {
    // The second test covers a rectangle that already pointed at a lettered flag when the look-up
    // returned.
    const bool is_flag_picture = pictured_team || corner.x >= kLetterAreaLeft;
    NoteMapIcon(element, {x, z, left, top, right, bottom, is_flag_picture});
  }
}

void AfterWorldMarker(const uint8_t* base, const GuestRef& rect, uint32_t marker) {
  const std::optional<int> team = TeamOf(kBig, CornerOf(rect));
  if (!team || !FlagLettersInUse() || !game::kLevelObjects.Holds(marker)) return;
  const auto [x, y, z] = GuestView(base, marker).Get(game::world_marker::kPosition);
  if (const auto letter = LetterNear(base, x, z)) Show(rect, LetteredFlag(*team, *letter));
}

void AfterFlagInRow(const uint8_t* base, const GuestRef& rect, uint32_t row_length,
                    uint32_t index) {
  if (!FlagLettersInUse() || !TeamOf(kBig, CornerOf(rect))) return;
  const std::optional<int32_t> owner = OwnerInFlagRow(base, row_length, index);
  if (!owner) return;
  // A recent state from the map carries the blink as well as the team. Without one, the owner is
  // turned into the local view: for local team 2, owner 2 becomes 1 and owner 1 becomes 2. With no
  // local team either, the game's flag stays.
  if (const auto state = RecentFlagState(index)) {
    Show(rect, state->blink && IsBlinkedOut() ? kBlankIcon : LetteredFlag(state->team, index));
  } else if (const int local_team = comms::Team(); local_team > 0) {
    Show(rect, LetteredFlag(*owner == 0 ? 0 : *owner == local_team ? 1 : 2, index));
  }
}

}  // namespace varnok
