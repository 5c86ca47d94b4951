// The map card of the pause page: the level's minimap turned onto the card, the flags, the icons
// the game's HUD drew, the other players and the player's own place.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/art/extraction.h"
#include "varnok/files/level/level_watcher.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/input/map/icon_atlas.h"
#include "varnok/input/map/map_players.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/pause.h"
#include "varnok/menu/online/pause_map_view.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::menu {
namespace {

using kit::Button;

// Bounds of the card in stage units, the left one on the left-anchored stage and the right one on
// the right-anchored, so a wider window gives the map more room. Where both stages coincide the
// room is 788 - 436 = 352 units.
constexpr float kRoomLeft = 436;
constexpr float kRoomRight = 788;
constexpr float kWidestPicture = 469 * kMapAspect;
constexpr float kNarrowestPicture = 260;
constexpr float kCardTop = 93;

// ImGui packs these as alpha, blue, green, red by default: 0xffaa6028 has blue 0xaa, green 0x60
// and red 0x28 and is a blue, while kOtherFlag ends in 0xb0 and is a red.
constexpr ImU32 kNeutralFlag = 0xffdce8ec;
constexpr ImU32 kNeutralLegend = 0xfff0f8fa;
constexpr ImU32 kOwnFlag = 0xffaa6028;
constexpr ImU32 kOtherFlag = 0xff2834b0;
constexpr ImU32 kEnemy = 0xff2c3ad6;
constexpr ImU32 kOwnTeam = 0xffe88c42;
constexpr ImU32 kSquadMate = 0xff78c460;
constexpr ImU32 kSelf = 0xff46c47a;
constexpr ImU32 kOutline = 0xff14100c;
constexpr ImU32 kSea = 0xff4a2a12;

constexpr float kOwnArrowSize = 8;
constexpr float kPlayerArrowSize = 6.5f;
// How near a player hides the game's own arrow for him.
constexpr float kArrowCover = 1.5f;
constexpr Texel kSkippedIcon{305, 0};

// A picture of the atlas, where it lies there.
struct Picture {
  // Corners in ImGui's shared font atlas, not 0 to 1 of the picture itself. They hold until the
  // atlas grows, so a Picture is looked up anew for each drawing.
  ImVec2 uv0, uv1;
  ImVec2 size;
  ImVec2 Uv(ImVec2 share) const { return uv0 + (uv1 - uv0) * share; }
};

std::optional<Picture> LoadPicture(const std::filesystem::path& file) {
  Picture picture;
  int width = 0, height = 0;
  if (!kit::ImageFileUv(file, picture.uv0, picture.uv1, width, height)) return std::nullopt;
  picture.size = {static_cast<float>(width), static_cast<float>(height)};
  return picture;
}

std::filesystem::path MinimapDir() { return ExtractedDir() / "minimap"; }

// Refuses a picture one pixel wide or high, too: MinimapUv stays half a texel off both edges,
// which at size 1 leaves only the single coordinate 0.5.
std::optional<Picture> Minimap(const std::string& level) {
  if (level.empty()) return std::nullopt;
  auto picture = LoadPicture(MinimapDir() / (level + ".png"));
  if (!picture || picture->size.x <= 1 || picture->size.y <= 1) return std::nullopt;
  return picture;
}

std::optional<Picture> IconPicture() {
  auto picture = LoadPicture(MinimapDir() / MapIconsFileName());
  // The icon rectangles count texels of an atlas of exactly this size, so another size would cut
  // out the wrong pieces. Without the picture Icons is skipped and Flags draws circles.
  if (!picture || picture->size.x != kIconAtlasWidth || picture->size.y != kIconAtlasHeight)
    return std::nullopt;
  return picture;
}

ImU32 SideColour(int side) { return side == 0 ? kNeutralFlag : side == 1 ? kOwnFlag : kOtherFlag; }

// Gives 0 for neutral, 1 for the player's side and 2 for the other. The HUD's word comes first;
// otherwise, with own_team 2, an owner of 2 gives 1 and an owner of 1 gives 2. While own_team is 0
// the owner's number is used as it is.
int SideOf(const CapturePoint& point, int own_team) {
  if (point.hud_team >= 0) return point.hud_team;
  if (point.owner_team == 0 || own_team == 0) return point.owner_team;
  return point.owner_team == own_team ? 1 : 2;
}

// std::clamp needs its low bound not above its high one, so the area must be at least twice
// `inset` wide and high. The picture is never under 260 by 195 units, and the insets are 7 and 10.
ImVec2 ClampInside(ImVec2 point, const Rect& area, float inset) {
  return {std::clamp(point.x, area.min.x + inset, area.max.x - inset),
          std::clamp(point.y, area.min.y + inset, area.max.y - inset)};
}

bool Inside(ImVec2 point, const Rect& area) {
  return point.x >= area.min.x && point.x <= area.max.x && point.y >= area.min.y &&
         point.y <= area.max.y;
}

void DrawIconRect(ImDrawList* draw, const Picture& icons, const IconRect& rect, ImVec2 centre,
                  ImVec2 size) {
  const ImVec2 atlas(kIconAtlasWidth, kIconAtlasHeight);
  const ImVec2 from(static_cast<float>(rect.x), static_cast<float>(rect.y));
  const ImVec2 extent(static_cast<float>(rect.width), static_cast<float>(rect.height));
  draw->AddImage(ImGui::GetIO().Fonts->TexRef, centre - size / 2, centre + size / 2,
                 icons.Uv(from / atlas), icons.Uv((from + extent) / atlas));
}

// A heading marker; `heading` is in world axes.
void Arrow(ImDrawList* draw, float scale, ImVec2 position, ImVec2 heading, float size,
           ImU32 colour) {
  const ImVec2 turned = TurnHeading(heading.x, heading.y);
  const float length = std::hypot(turned.x, turned.y);
  size *= scale;
  // A zero heading cannot be divided by its length, so a dot replaces the arrow. At scale 1 a size
  // of 6.5 gives it a radius of 3.9, outline included.
  if (length < 0.001f) {
    draw->AddCircleFilled(position, 0.6f * size, kOutline);
    draw->AddCircleFilled(position, 0.45f * size, colour);
    return;
  }
  // At scale 1 a size of 8 puts the tip 8 ahead, the wings 5.76 behind and 5.28 to each side, and
  // the notch 2.4 behind. The notch makes the shape concave, so it is filled as two triangles
  // sharing the line from tip to notch.
  const ImVec2 d = turned / length, across(-d.y, d.x);
  const ImVec2 tip = position + d * size, back = position - d * (0.72f * size);
  const ImVec2 wing_a = back + across * (0.66f * size), wing_b = back - across * (0.66f * size);
  const ImVec2 notch = position - d * (0.3f * size);
  draw->AddTriangleFilled(tip, wing_a, notch, colour);
  draw->AddTriangleFilled(tip, notch, wing_b, colour);
  const ImVec2 outline[] = {tip, wing_a, notch, wing_b};
  draw->AddPolyline(outline, 4, kOutline, ImDrawFlags_Closed, std::max(1.0f, 1.3f * scale));
}

// The camera looks along minus its third axis; nearly straight up or down, its two axes' cross
// product gives the way it faces.
ImVec2 OwnHeading(const comms::CameraPose& camera) {
  const auto& f = camera.first_axis;
  const auto& t = camera.third_axis;
  // The level part of the view direction. For a unit axis its length is the cosine of the tilt, so
  // the test below holds up to a tilt of about 70 degrees.
  const ImVec2 ahead(-t[0], -t[2]);
  if (std::hypot(ahead.x, ahead.y) >= 0.35f) return ahead;
  // Looking straight down, with the third axis (0, 1, 0) and the first (1, 0, 0), the result is
  // (0, -1). The sign keeps that answer when looking straight up, where the bare cross product
  // would point backwards.
  const float sign = t[1] > 0 ? 1.0f : -1.0f;
  return {sign * (t[1] * f[2] - t[2] * f[1]), sign * (t[0] * f[1] - t[1] * f[0])};
}

struct MapLayout {
  Rect card;
  Rect picture;
};

MapLayout Place(PauseFrames frames) {
  const float s = frames.left.stage.scale;
  const float room_left = frames.left.stage.At(kRoomLeft, 0).x;
  const float room_right = frames.right.stage.At(kRoomRight, 0).x;
  const float room = (room_right - room_left) / s;
  // A room of 352 gives a picture of 336 by 252 and a card of 352 by 330. In a room narrower than
  // 276 the picture stays 260 wide, and the card, being centred, reaches past the room equally on
  // both sides.
  const float width = std::max(std::min(kWidestPicture, room - 16), kNarrowestPicture);
  const float left = room_left + (room - (width + 16)) / 2 * s;
  const float top = frames.left.stage.At(0, kCardTop).y;
  // The 0.75 is the inverse of kMapAspect and must stay so, as OnPicture takes its scale from the
  // height alone. The other 78 units are 26 for the caption and 52 for the legend.
  const Rect card = Rect::Sized({left, top}, ImVec2(width + 16, 0.75f * width + 78) * s);
  return {card, Rect::Sized(card.min + ImVec2(8, 26) * s, ImVec2(width, 0.75f * width) * s)};
}

void Caption(Frame& frame, const MapLayout& layout, const MapView& view) {
  const float s = frame.stage.scale;
  ImFont* caption = kit::GetFonts()->caption;
  kit::Spaced(frame.draw, caption, 10 * s, layout.card.min + ImVec2(8, 9) * s, kit::kInkFaint,
              view.whole_battle ? "MAP · THE WHOLE BATTLE" : "MAP · THE ISLAND", 2 * s);
  if (!view.toggle_offered) return;
  const std::string_view other = view.whole_battle ? "THE ISLAND" : "THE WHOLE BATTLE";
  // Laid out from the right: the text ends 8 units inside the card and the glyph 6 units before
  // the text, so both are measured before they are drawn.
  const float text = kit::SpacedWidth(caption, 9 * s, other, 1.5f * s);
  const float right = layout.card.max.x - 8 * s;
  kit::Spaced(frame.draw, caption, 9 * s, {right - text, layout.card.min.y + 9 * s}, kit::kInkFaint,
              other, 1.5f * s);
  const float glyph =
      kit::Glyph(nullptr, PromptStyle(frame.menu), Button::X, "F", {}, 16 * s, false);
  kit::Glyph(frame.draw, PromptStyle(frame.menu), Button::X, "F",
             {right - text - 6 * s - glyph, layout.card.min.y + 14 * s}, 16 * s);
}

void MinimapPicture(ImDrawList* draw, const Rect& area, const MapView& view,
                    const std::string& level) {
  kit::Fill(draw, area, kSea);
  const std::optional<Picture> minimap = Minimap(level);
  if (!minimap) return;
  const auto corners = view.Corners();
  std::array<ImVec2, 4> uv;
  // Looking up the four corners is enough because the turn and the scaling are linear between
  // them. That holds while MinimapUv clamps none of them, which FitMapView's shrinking works
  // towards. The corners run in the order the quad below takes them.
  for (size_t i = 0; i < corners.size(); ++i) {
    uv[i] = minimap->Uv(MinimapUv(ToWorld(corners[i]), minimap->size));
  }
  draw->AddImageQuad(ImGui::GetIO().Fonts->TexRef, area.min, {area.max.x, area.min.y}, area.max,
                     {area.min.x, area.max.y}, uv[0], uv[1], uv[2], uv[3]);
}

void Icons(ImDrawList* draw, float scale, const Rect& area, const MapView& view,
           const Picture& icons, const PauseMapData& data) {
  const std::vector<MapPlayer>& players = data.players;
  for (const MapIcon& icon : data.icons) {
    if (icon.is_flag_picture) continue;
    const ImVec2 pixels((icon.right - icon.left) * kIconAtlasWidth,
                        (icon.bottom - icon.top) * kIconAtlasHeight);
    if (pixels.x < 2 || pixels.x > 80 || pixels.y < 2 || pixels.y > 80) continue;
    const Texel start = Texel::At(icon.left, icon.top);
    if (start == kSkippedIcon) continue;
    // Half the icon's texels in stage units, but a quarter when it is wider than 40: icons of 32
    // and of 64 texels both come out 16 units wide.
    float factor = 0.5f * (pixels.x > 40 ? 0.5f : 1.0f);
    if (start == kPlayerArrow) {
      // Players draws an arrow for this player, so the game's own would double it. The distance is
      // in world units.
      const bool covered = std::ranges::any_of(players, [&](const MapPlayer& player) {
        return std::hypot(player.x - icon.x, player.z - icon.z) <= kArrowCover;
      });
      if (covered) continue;
      factor = 0.8f;
    }
    const ImVec2 at = view.OnPicture(area, ToMap(icon.x, icon.z));
    const ImVec2 centre(std::round(at.x), std::round(at.y));
    const ImVec2 size = pixels * scale * factor;
    draw->AddImage(ImGui::GetIO().Fonts->TexRef, centre - size / 2, centre + size / 2,
                   icons.Uv({icon.left, icon.top}), icons.Uv({icon.right, icon.bottom}));
  }
}

void Flags(Frame& frame, const Rect& area, const MapView& view, const std::optional<Picture>& icons,
           const PauseMapData& data) {
  const float s = frame.stage.scale;
  const bool letters = FLAGS_vn_flag_letters.Get();
  // Four phases a second, the odd ones hidden: at 10.3 seconds floor(41.2) is 41, and a blinking
  // flag stays away until 10.5.
  const bool blink_off = static_cast<int64_t>(std::floor(frame.now * 4)) % 2 == 1;
  ImFont* font = kit::GetFonts()->bold;
  for (const CapturePoint& point : data.points) {
    if (point.letter < 0 || (point.blink && blink_off)) continue;
    const int side = SideOf(point, data.own_team);
    // A point outside the view is pinned 10 units inside the edge, so its flag still shows the
    // direction.
    const ImVec2 at = ClampInside(view.OnPicture(area, ToMap(point.x, point.z)), area, 10 * s);
    if (icons && letters) {
      DrawIconRect(frame.draw, *icons, LetteredFlag(side, point.letter), at, ImVec2(28, 28) * s);
    } else if (icons) {
      DrawIconRect(frame.draw, *icons, PlainFlag(side), at, ImVec2(26, 18.2f) * s);
    } else {
      frame.draw->AddCircleFilled(at, 9 * s, SideColour(side), 20);
      frame.draw->AddCircle(at, 9 * s, kOutline, 20, 1.5f * s);
      if (!letters) continue;
      const std::string letter(1, static_cast<char>('A' + point.letter));
      const float size = 11 * s;
      const ImVec2 extent(kit::TextWidth(font, size, letter), size);
      kit::Text(frame.draw, font, size, at - extent / 2 - ImVec2(0, 1.5f * s),
                side == 0 ? kOutline : kit::kWhite, letter);
    }
  }
}

void Players(ImDrawList* draw, float scale, const Rect& area, const MapView& view,
             const std::vector<MapPlayer>& players) {
  for (const MapPlayer& player : players) {
    const ImVec2 at = view.OnPicture(area, ToMap(player.x, player.z));
    // Players out of view are dropped, not pinned to the edge as flags and the player's own place
    // are.
    if (!Inside(at, area)) continue;
    const ImU32 colour = player.enemy ? kEnemy : player.squad_mate ? kSquadMate : kOwnTeam;
    // Movement serves as the heading, so a player standing still becomes a dot.
    Arrow(draw, scale, at, {player.motion_x, player.motion_z}, kPlayerArrowSize, colour);
  }
}

void OwnPlace(ImDrawList* draw, float scale, const Rect& area, const MapView& view,
              const std::optional<comms::CameraPose>& camera) {
  if (!camera) return;
  const ImVec2 at = ClampInside(
      view.OnPicture(area, ToMap(camera->position[0], camera->position[2])), area, 7 * scale);
  Arrow(draw, scale, at, OwnHeading(*camera), kOwnArrowSize, kSelf);
}

void Legend(Frame& frame, const Rect& picture, const PauseMapData& data) {
  const float s = frame.stage.scale;
  const bool letters = FLAGS_vn_flag_letters.Get();
  ImFont* font = kit::GetFonts()->bold;
  const float size = 10 * s;
  ImVec2 pen(picture.min.x + 2 * s, picture.max.y + 8 * s);
  for (const CapturePoint& point : data.points) {
    if (point.letter < 0) continue;
    const std::string title = CapturePointTitle(point.name);
    const float width = 15 * s + 5 * s + kit::TextWidth(font, size, title);
    // An entry that would pass the right end starts a new row, unless it is the first in its row:
    // a title too long for any row would only leave an empty one above it. The card has space for
    // three rows, at 8, 24 and 40 units below the picture.
    if (pen.x + width > picture.max.x + 2 * s && pen.x > picture.min.x + 2 * s) {
      pen = {picture.min.x + 2 * s, pen.y + 16 * s};
    }
    const int side = SideOf(point, data.own_team);
    const Rect box = Rect::Sized(pen, ImVec2(15, 12) * s);
    kit::Fill(frame.draw, box, side == 0 ? kNeutralLegend : SideColour(side));
    kit::Outline(frame.draw, box, kOutline);
    if (letters) {
      const std::string letter(1, static_cast<char>('A' + point.letter));
      const float letter_size = 9 * s;
      const ImVec2 extent(kit::TextWidth(font, letter_size, letter), letter_size);
      kit::Text(frame.draw, font, letter_size, box.centre() - extent / 2 - ImVec2(0, s),
                side == 0 ? kOutline : kit::kWhite, letter);
    }
    kit::Text(frame.draw, font, size, {box.max.x + 5 * s, pen.y - 0.5f * s}, kit::kInk, title);
    pen.x += width + 12 * s;
  }
}

}  // namespace

PauseMapData ReadPauseMapData() {
  return {.points = CapturePoints(),
          .icons = MapIcons(),
          .players = MapPlayers(),
          .camera = comms::Camera(),
          .own_team = comms::Team(),
          .level_folder = LoadedLevelFolder()};
}

// Later parts cover earlier ones, so the player's own arrow comes last inside the clip. The view
// is fitted before the input is looked at, so a toggle shows from the next call on.
void PauseMap(PauseFrames frames, const PauseMapData& data, bool may_toggle) {
  Frame& frame = frames.left;
  GameMenu& menu = frame.menu;
  PauseMapChoice& choice = menu.State<PauseMapChoice>();
  const MapView view = FitMapView(data.points, choice.whole_battle);
  const MapLayout layout = Place(frames);
  const float s = frame.stage.scale;

  kit::PaperArt(frame.draw, layout.card);
  Caption(frame, layout, view);
  frame.draw->PushClipRect(layout.picture.min, layout.picture.max, true);
  MinimapPicture(frame.draw, layout.picture, view, data.level_folder);
  // Placing the minimap can grow the atlas, which moves every picture in it.
  const std::optional<Picture> icons = IconPicture();
  if (icons) Icons(frame.draw, s, layout.picture, view, *icons, data);
  Flags(frame, layout.picture, view, icons, data);
  Players(frame.draw, s, layout.picture, view, data.players);
  OwnPlace(frame.draw, s, layout.picture, view, data.camera);
  frame.draw->PopClipRect();
  kit::Outline(frame.draw, layout.picture, kOutline, 1.5f * s);
  Legend(frame, layout.picture, data);

  // The page passes `may_toggle` as false while a confirmation is open, because X also answers the
  // squad card.
  if (may_toggle && view.toggle_offered && (frame.input.x || layout.picture.Clicked())) {
    choice.whole_battle = !view.whole_battle;
    QOR_LOG_INFO("VN pause: the map shows {}",
                 choice.whole_battle ? "the whole battle" : "the island");
  }
}

}  // namespace varnok::menu
