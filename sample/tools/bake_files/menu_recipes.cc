/*
 * Makes the entries of three archives: the main menu, the multiplayer HUD and the streamed menu
 * music. Sprites are painted on the spot and packed by AddAtlas, which pairs an atlas texture with
 * a document that says where each sprite landed. AddMenuArchives wraps the entries and appends the
 * archives to the caller's list. One sound constant feeds both the wave header in the menu's
 * archive and the blocks in the streaming archive, so that the two agree.
 */
#include <fmt/format.h>

#include "sample/tools/bake_files/paintings.h"
#include "sample/tools/bake_files/recipes.h"
#include "sample/tools/bake_files/sprites.h"
#include "sample/tools/formats/sound_writer.h"

namespace sample {
namespace {

using enum ResourceFormat;

constexpr Sound kMenuMusic{.frames = 4 * 48000};
// Neutral, own, enemy.
constexpr Vec3 kTeamColors[] = {kCream, kTeal, kRust};

// The key is written as TextureFile in the atlas document. It stays with its image, so the order
// of a sprite list affects the packing and not which key finds which image.
struct Sprite {
  int key;
  Image image;
};

// Adds two entries, the packed texture and the document of texture coordinates. Sprite, image and
// place are matched by index, so the three lists must keep one order. No sprite may be wider than
// `width`.
void AddAtlas(std::string_view name, uint32_t width, ResourceFormat format,
              const std::vector<Sprite>& sprites, Files& entries) {
  std::vector<Image> images;
  for (const Sprite& sprite : sprites) images.push_back(sprite.image);
  const Atlas atlas(images, width);
  std::vector<Instance> instances;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const auto [x, y] = atlas.places[i];
    // Coordinates are fractions of the finished sheet. In the shared images, 1024 wide, the
    // seascape fills the rows from 4 up to 580, so the logo of 384 by 128 starts a new row at (0,
    // 584). The sheet is used up to 712 and rounded up to 1024 rows, which gives the logo MaxU
    // 0.375, MinV 584 / 1024 = 0.570 and MaxV 712 / 1024 = 0.695.
    instances.push_back({"UI.UITextureAtlasInfo",
                         {{"TextureFile", std::to_string(sprites[i].key)},
                          {"MinU", x / width},
                          {"MaxU", (x + images[i].width) / width},
                          {"MinV", y / atlas.image.height},
                          {"MaxV", (y + images[i].height) / atlas.image.height}}});
  }
  entries.push_back({fmt::format("Menu/{}_textures_xenon/Atlas0.res", name),
                     WithResourcePrefix(WriteTexture(atlas.image, format))});
  entries.push_back(
      {fmt::format("Menu/{}_textures_xenon/Atlas_meta.dbx", name), WriteDocument(instances)});
}

void AddMenuAtlases(const Typefaces& faces, Files& entries) {
  const auto button = [&](const char* label, Vec3 color = Rgb(0x596266)) {
    return PaintButton(faces.text, label, color);
  };
  AddAtlas("menu_shared_images", 1024, kArgb,
           {{9, PaintSeascape(1024, 576, Hour::kDusk)},
            {12, PaintLogo(faces.headline)},
            {1, PaintPlane(kTeal)},
            {5, PaintPlane(kRust)}},
           entries);
  AddAtlas("igm_comp_images", 1024, kDxt5,
           {{28, PaintBrushStroke(384, 40)},
            {31, PaintBrushStroke(192, 48)},
            {34, PaintBrushStroke(176, 48)},
            {37, PaintBrushStroke(160, 48)},
            {63, PaintBrushStroke(320, 12)},
            {25, PaintBrushStroke(128, 96)},
            {45, PaintBrushStroke(144, 96)},
            {60, PaintBrushStroke(64, 24)},
            {10, PaintPortrait(kOlive, 1)},
            {14, PaintPortrait(kOlive, 0.8f)},
            {2, PaintPortrait(kOlive, 0.6f)},
            {18, PaintPortrait(kRust, 1)},
            {22, PaintPortrait(kRust, 0.8f)},
            {6, PaintPortrait(kRust, 0.6f)},
            {48, PaintGamepad(kCream)},
            {40, PaintGamepad(Rgb(0x7C8488))}},
           entries);
  // Buttons are 64 wide, so three fit in a row of 256, at columns 0, 68 and 136; a fourth would
  // end at 268 and moves to the next row.
  AddAtlas("main_popups", 256, kDxt5,
           {{20, button("A", Rgb(0x4C9444))},
            {30, button("B", Rgb(0xC04538))},
            {16, button("X", Rgb(0x3A70B8))},
            {26, button("Y", Rgb(0xC79A22))},
            {35, PaintRing(48)}},
           entries);
  AddAtlas("menu_common", 256, kDxt3,
           {{57, button("LB")}, {63, button("RB")}, {51, button("LT")}, {50, button("RT")}},
           entries);
}

Files MainMenuEntries(const Typefaces& faces) {
  Files entries;
  AddMenuAtlases(faces, entries);
  for (int rank = 1; rank <= 25; ++rank) {
    entries.push_back({fmt::format("Awards/Images/Ranks/R{:03}.res", rank),
                       WriteTexture(PaintRank(rank), kDxt5)});
  }
  entries.push_back({"Menu/Images/MainNav/MP_AnyPic.res",
                     WriteTexture(PaintSeascape(128, 64, Hour::kNoon), kDxt1)});
  entries.push_back({"Sound/Beach_Music/BMUS_Menu_001_Wave.res", WriteStreamHeader(kMenuMusic)});
  return entries;
}

// The flags and the player's arrow lie where the program looks for them.
Image PaintMapIcons() {
  // Indexed by team, in the order of kTeamColors. Paste overwrites and does not clip, so the flags
  // must stay inside 512 by 256 and clear of one another: the neutral small flag fills rows 58 to
  // 71, and the enemy's begins right below at 72.
  constexpr Point kSmallFlags[] = {{373, 58}, {352, 136}, {373, 72}};
  constexpr Point kBigFlags[] = {{288, 130}, {328, 32}, {241, 212}};
  Sketch icons(512, 256);
  for (int team = 0; team < 3; ++team) {
    icons.Paste(PaintFlag(20, 14, kTeamColors[team]), kSmallFlags[team].x, kSmallFlags[team].y);
    icons.Paste(PaintFlag(32, 32, kTeamColors[team]), kBigFlags[team].x, kBigFlags[team].y);
  }
  // Two strokes from one tip at (12, 4) make an open arrowhead that points up.
  Sketch arrow(24, 24);
  arrow.Stroke({12, 4}, {5, 20}, 3, 1.5f, kCream).Stroke({12, 4}, {19, 20}, 3, 1.5f, kCream);
  return icons.Paste(arrow.image(), 277, 66).image();
}

Files HudEntries(const Typefaces& faces) {
  Files entries{
      {"Textures/UI/Minimap/MinimapCompass.res", WriteTexture(PaintCompass(faces.text), kDxt5)},
      {"Textures/UI/Minimap/MinimapOverlayCircle.res", WriteTexture(PaintRing(256), kAlpha)},
      {"Menu/Minimap/Icons0.res", WriteTexture(PaintMapIcons(), kArgb)}};
  AddAtlas("igm_mp_cq", 512, kDxt5,
           {{223, PaintFlag(64, 44, kTeal)},
            {225, PaintFlag(64, 44, kRust)},
            {273, PaintButton(faces.text, "R", kOlive)},
            {278, PaintButton(faces.text, "I", kOlive)},
            {283, PaintButton(faces.text, "S", kOlive)},
            {311, PaintTank(kInk)},
            {313, PaintPlane(kInk)},
            {319, PaintJeep(kInk)},
            {315, PaintBoat(kInk)},
            {339, PaintTank(kCream)},
            {329, PaintPlane(kCream)},
            {337, PaintJeep(kCream)},
            {333, PaintBoat(kCream)}},
           entries);
  AddAtlas("hud_crosshair", 256, kArgb,
           {{58, PaintCrosshair(8, false)},
            {61, PaintCrosshair(16, false)},
            {68, PaintCrosshair(16, true)},
            {105, PaintCrosshair(0, true)}},
           entries);
  return entries;
}

}  // namespace

// Appends after whatever the list already holds. The menu and streaming archives ask for no
// compression, while the HUD's takes the default of WriteArchive.
void AddMenuArchives(const Typefaces& faces, Files& archives) {
  // The title reads its main menu's picture from here by itself.
  archives.push_back(
      {"menu/main/mainmenu-00.plbk", WriteArchive(MainMenuEntries(faces), /*compressed=*/false)});
  archives.push_back({"menu/hud/hud_multiplayer_cq-00.plbk", WriteArchive(HudEntries(faces))});
  const Files streams{
      {"Sound/Beach_Music/BMUS_Menu_001_WaveDataSns_1.res", WriteStreamBlocks(kMenuMusic)}};
  archives.push_back({"streaming_sounds-00.plbk", WriteArchive(streams, /*compressed=*/false)});
}

}  // namespace sample
