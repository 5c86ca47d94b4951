/*
 * Draws the heads-up display from the World that it is given, with icons, boxes and text on the
 * canvas. DrawHud calls one function for each larger part and draws the crosshair and the message
 * itself. Later parts cover earlier ones, so the markers that follow places in the world come
 * first and the fixed panels lie over them. Positions are pixels, mostly counted from the screen's
 * edges by kMargin.
 */
#include "sample/title/scene/hud.h"

#include "sample/title/base/text.h"
#include "sample/title/scene/icons.h"
#include "sample/title/scene/markers.h"
#include "sample/title/scene/solids.h"

namespace sample {
namespace {

constexpr Color kPanel = 0x101C28A0;
constexpr float kMargin = 36;

Box Around(float x, float y, float size) { return {x - size / 2, y - size / 2, size, size}; }

const d3d::Texture& Icons() { return *gpu.texture(TextureId::kIcons); }

Vec3 FlagFoot(uint32_t point) { return Standing(kCapturePointSites[point]).position; }

void DrawMinimap(const World& world) {
  constexpr float kSize = 150, kShown = 0.8f;
  // In the lower left corner: x is 36 and y is 720 - 36 - 150 = 534.
  constexpr Box kMap{kMargin, kScreenHeight - kMargin - kSize, kSize, kSize};
  FillBox({kMap.x - 4, kMap.y - 4, kSize + 8, kSize + 8}, kPanel);
  // Only the middle of the map is shown, from 0.1 to 0.9 of the texture each way.
  DrawPicture(*gpu.texture(TextureId::kMinimap), kMap, Around(0.5f, 0.5f, kShown));
  // From a world coordinate, which is 0 in the middle of the map, to pixels within the minimap. 0
  // gives 75, and 0.4 of the map's size gives 150, the edge. Whatever lies farther out is held at
  // the edge.
  const auto along = [](float at) { return kSize * Saturate(at / (kMapSize * kShown) + 0.5f); };
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    constexpr float kFlagWidth = 20, kFlagHeight = 14;
    const Box icon = MinimapFlagIcon(i, FlagFoot(i), world.flags[i], world.seconds);
    const float x = kMap.x + along(kCapturePointSites[i].x);
    const float y = kMap.y + along(kCapturePointSites[i].z);
    // The flag stands on its place: centred across it, with its lower edge at y.
    DrawPicture(Icons(), {x - kFlagWidth / 2, y - kFlagHeight, kFlagWidth, kFlagHeight}, icon);
  }
  const Vec3 eye = world.camera.pose.position;
  // The larger dark square under the yellow one leaves an outline, and the eighth of a turn makes
  // diamonds of both.
  FillBox(Around(kMap.x + along(eye.x), kMap.y + along(eye.z), 8), kPanel, kPi / 4);
  FillBox(Around(kMap.x + along(eye.x), kMap.y + along(eye.z), 5), 0xFFD640FF, kPi / 4);
}

// The flags that can be taken, in a row under the top of the screen.
void DrawFlagRow(const World& world) {
  constexpr float kSize = 32, kPitch = 40;
  constexpr uint32_t kCount = kCapturePointCount - 1;
  uint32_t index = 0;
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    // `index` counts only the flags that are drawn, so the base leaves no gap in the row.
    if (i == kBaseCapturePoint) continue;
    // Centres the row on the screen whatever the count: three flags would have their middles at
    // 600, 640 and 680.
    const float x = kScreenWidth / 2 + (index - (kCount - 1) / 2.0f) * kPitch;
    FillBox({x - kSize / 2 - 2, kMargin - 2, kSize + 4, kSize + 4}, kPanel);
    DrawPicture(Icons(), {x - kSize / 2, kMargin, kSize, kSize},
                RowFlagIcon(index, kCount, world.flags[i]));
    ++index;
  }
}

// Over each flag that lies ahead.
void DrawFlagMarkers(const World& world) {
  constexpr float kSize = 28, kAbovePole = 1.5f;
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    const Vec3 top = FlagFoot(i) + Vec3{0, kPoleHeight + kAbovePole, 0};
    ScreenPoint point;
    // `point` has no value until this returns true, so it must not be used before.
    if (!PlaceFlagMarker(world.camera, top, point)) continue;
    DrawPicture(Icons(), Around(point.x, point.y, kSize), MarkerFlagIcon(i, top, world.flags[i]));
  }
}

void DrawVehicleMarker(const World& world) {
  ScreenPoint point;
  // The seat is looked at only when there is one in reach, so this test has to stay first.
  if (!world.hud.has_seat_in_reach ||
      !PlaceVehicleMarker(world.camera, world.hud.seat_in_reach, point)) {
    return;
  }
  FillBox(Around(point.x, point.y, 16), kPanel, kPi / 4);
  FillBox(Around(point.x, point.y, 11), 0xFFD640FF, kPi / 4);
}

void DrawSupplies(const Hud& hud) {
  constexpr Box kBox{kScreenWidth - kMargin - 170, kScreenHeight - kMargin - 62, 170, 62};
  constexpr float kBarWidth = kBox.width - 24;
  FillBox(kBox, kPanel);
  DrawText("AMMO", kBox.x + 12, kBox.y + 21, 15, 0xFFFFFFB0);
  // Aligned to the right, so that more digits grow to the left and stay inside the panel's edge.
  DrawText(Text(hud.ammunition).c_str(), kBox.x + kBox.width - 12, kBox.y + 6, 34, kWhite,
           Align::kRight);
  FillBox({kBox.x + 12, kBox.y + 46, kBarWidth, 6}, 0xFFFFFF40);
  // Health is a share of the bar: 0.5 fills 73 of its 146 pixels. Values outside 0 to 1 are held
  // to the ends of the track.
  FillBox({kBox.x + 12, kBox.y + 46, kBarWidth * Saturate(hud.health), 6}, 0x8FE06AFF);
}

// Pictures of the prompts atlas, in its texels: the face buttons where PaintPrompts put them, which
// is where the program looks for them in an atlas of that size.
void DrawPrompts() {
  constexpr float kAtlasWidth = 256, kAtlasHeight = 128, kSize = 34, kPitch = 44;
  constexpr Box kFaceButtons[] = {
      {86, 54, 26, 26}, {86, 28, 26, 26}, {90, 0, 26, 26}, {0, 88, 26, 26}};
  constexpr uint32_t kCount = sizeof kFaceButtons / sizeof kFaceButtons[0];
  for (uint32_t i = 0; i < kCount; ++i) {
    const Box& part = kFaceButtons[i];
    // The four buttons have their middles at 574, 618, 662 and 706.
    const float x = kScreenWidth / 2 + (i - (kCount - 1) / 2.0f) * kPitch;
    // The canvas takes shares of the texture, so texels are divided by the atlas's size: 88 of 128
    // rows is 0.6875.
    DrawPicture(*gpu.texture(TextureId::kPrompts),
                Around(x, kScreenHeight - kMargin - kSize / 2, kSize),
                {part.x / kAtlasWidth, part.y / kAtlasHeight, part.width / kAtlasWidth,
                 part.height / kAtlasHeight});
  }
}

}  // namespace

void DrawHud(const World& world) {
  DrawFlagMarkers(world);
  DrawVehicleMarker(world);
  DrawPrompts();
  DrawMinimap(world);
  DrawFlagRow(world);
  DrawSupplies(world.hud);
  if (world.hud.has_crosshair) {
    DrawPicture(*gpu.texture(TextureId::kCrosshair),
                Around(kScreenWidth / 2, kScreenHeight / 2, 48));
  }
  if (const char* message = world.hud.message) {
    // The same text in a dark colour, one pixel to the right and down, is a shadow that keeps the
    // message readable on a bright scene. It has to be drawn first.
    DrawText(message, kScreenWidth / 2 + 1, 521, 24, kPanel, Align::kCentre);
    DrawText(message, kScreenWidth / 2, 520, 24, kWhite, Align::kCentre);
  }
}

}  // namespace sample
