#include "sample/title/scene/hud.h"

#include "sample/title/base/text.h"
#include "sample/title/scene/solids.h"

namespace sample {
namespace {

constexpr Color kPanel = 0x101C28A0;
constexpr float kMargin = 36;

Color Opaque(uint32_t rgb) { return rgb << 8 | 0xFF; }

Box Around(float x, float y, float size) { return {x - size / 2, y - size / 2, size, size}; }

void DrawMinimap(const World& world) {
  constexpr float kSize = 150, kShown = 0.8f;
  constexpr Box kMap{kMargin, kScreenHeight - kMargin - kSize, kSize, kSize};
  FillBox({kMap.x - 4, kMap.y - 4, kSize + 8, kSize + 8}, kPanel);
  DrawPicture(*gpu.texture(TextureId::kMinimap), kMap, Around(0.5f, 0.5f, kShown));
  const auto mark = [&](float x, float z, float size, Color color) {
    const auto along = [](float at) { return kSize * Saturate(at / (kMapSize * kShown) + 0.5f); };
    FillBox(Around(kMap.x + along(x), kMap.y + along(z), size + 3), kPanel, kPi / 4);
    FillBox(Around(kMap.x + along(x), kMap.y + along(z), size), color, kPi / 4);
  };
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    mark(kCapturePointSites[i].x, kCapturePointSites[i].z, 7,
         Opaque(TeamColor(world.flags[i].owner)));
  }
  mark(world.camera.pose.position.x, world.camera.pose.position.z, 5, 0xFFD640FF);
}

void DrawCapturePoints(const World& world) {
  constexpr float kSize = 28, kPitch = 38;
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    const float x = kScreenWidth / 2 + (i - (kCapturePointCount - 1) / 2.0f) * kPitch;
    const char letter[] = {static_cast<char>('A' + i), '\0'};
    FillBox({x - kSize / 2, kMargin, kSize, kSize}, kPanel);
    FillBox({x - kSize / 2, kMargin + kSize, kSize, 4}, Opaque(TeamColor(world.flags[i].owner)));
    DrawText(letter, x, kMargin + 4, 20, kWhite, Align::kCentre);
  }
}

void DrawSupplies(const Hud& hud) {
  constexpr Box kBox{kScreenWidth - kMargin - 170, kScreenHeight - kMargin - 62, 170, 62};
  constexpr float kBarWidth = kBox.width - 24;
  FillBox(kBox, kPanel);
  DrawText("AMMO", kBox.x + 12, kBox.y + 21, 15, 0xFFFFFFB0);
  DrawText(Text(hud.ammunition).c_str(), kBox.x + kBox.width - 12, kBox.y + 6, 34, kWhite,
           Align::kRight);
  FillBox({kBox.x + 12, kBox.y + 46, kBarWidth, 6}, 0xFFFFFF40);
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
    const float x = kScreenWidth / 2 + (i - (kCount - 1) / 2.0f) * kPitch;
    DrawPicture(*gpu.texture(TextureId::kPrompts),
                Around(x, kScreenHeight - kMargin - kSize / 2, kSize),
                {part.x / kAtlasWidth, part.y / kAtlasHeight, part.width / kAtlasWidth,
                 part.height / kAtlasHeight});
  }
}

}  // namespace

void DrawHud(const World& world) {
  DrawPrompts();
  DrawMinimap(world);
  DrawCapturePoints(world);
  DrawSupplies(world.hud);
  if (world.hud.has_crosshair) {
    DrawPicture(*gpu.texture(TextureId::kCrosshair),
                Around(kScreenWidth / 2, kScreenHeight / 2, 48));
  }
  if (const char* message = world.hud.message) {
    DrawText(message, kScreenWidth / 2 + 1, 521, 24, kPanel, Align::kCentre);
    DrawText(message, kScreenWidth / 2, 520, 24, kWhite, Align::kCentre);
  }
}

}  // namespace sample
