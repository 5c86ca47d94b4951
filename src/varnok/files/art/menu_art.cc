/*
 * Cuts the menu's pictures out of the game's texture atlases and writes them as PNG files into the
 * folder "menu". ExtractMenuArt takes one MenuArt through the main menu, the HUD and the card
 * paper, with the tables below pairing sprite keys with file names. The cuts read the archive that
 * Load last opened, so a successful Load has to come first. Only a run that counts as complete
 * leaves the marker that HasMenuArt looks for; after another, everything is cut again next time.
 */
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/files/art/card_paper.h"
#include "varnok/files/art/sprite_atlas.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/formats/texture.h"
#include "varnok/files/stopwatch.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

// Raising it has every player's pictures cut again.
constexpr int kVersion = 3;
// Holds the kVersion of the run that made the pictures.
constexpr char kMarkerName[] = "ready.txt";
constexpr int kRankCount = 25;

// Holds views only, so the strings behind them must live as long as the cut is in use.
struct Cut {
  std::string_view key;
  std::string_view name;
  // Neither trimmed nor given an alpha channel.
  bool opaque = false;
};

constexpr Cut kSharedImages[] = {
    {"12", "logo"}, {"9", "backdrop", /*opaque=*/true}, {"1", "corsair"}, {"5", "zero"}};

// A key counts within its own atlas only: "63" is brush_line here and glyph_rb in kCommonImages.
constexpr Cut kComponentImages[] = {
    {"28", "brush_bar"},
    {"31", "brush_a"},
    {"34", "brush_b"},
    {"37", "brush_c"},
    {"63", "brush_line"},
    {"25", "brush_block_a"},
    {"45", "brush_block_b"},
    {"60", "brush_small"},
    {"10", "portrait_us_rifleman"},
    {"14", "portrait_us_scout"},
    {"2", "portrait_us_infantry"},
    {"18", "portrait_ijn_a"},
    {"22", "portrait_ijn_b"},
    {"6", "portrait_ijn_c"},
    {"48", "pad_xbox"},
    {"40", "pad_ps3"},
};

constexpr Cut kPopupImages[] = {{"20", "glyph_a"},
                                {"30", "glyph_b"},
                                {"16", "glyph_x"},
                                {"26", "glyph_y"},
                                {"35", "glyph_refresh"}};

constexpr Cut kCommonImages[] = {
    {"57", "glyph_lb"}, {"63", "glyph_rb"}, {"51", "glyph_lt"}, {"50", "glyph_rt"}};

constexpr Cut kHudImages[] = {
    {"223", "flag_us"},        {"225", "flag_jp"},      {"273", "class_rifleman"},
    {"278", "class_infantry"}, {"283", "class_scout"},  {"311", "icon_tank"},
    {"313", "icon_plane"},     {"319", "icon_jeep"},    {"315", "icon_boat"},
    {"339", "icon_tank_w"},    {"329", "icon_plane_w"}, {"337", "icon_jeep_w"},
    {"333", "icon_boat_w"},
};

std::string TextureOf(std::string_view atlas) { return fmt::format("{}/atlas0.res", atlas); }
std::string DescriptionOf(std::string_view atlas) {
  return fmt::format("{}/atlas_meta.dbx", atlas);
}

// The crosshairs' keys come from the game's files and go into file names. A key with a slash or
// ".." would lead out of the menu folder.
bool CanBeInFileName(std::string_view key) {
  return key.find_first_of("/\\") == key.npos && !qor::Contains(key, "..");
}

// One run over the menu's pictures.
class MenuArt {
 public:
  explicit MenuArt(const Folders& folders) : folders_(folders) {}

  int count() const { return count_; }
  // Whether another run could add nothing; what the game lacks does not count.
  bool complete() const { return complete_; }

  void CutMainMenu() {
    if (!Load(kMainMenuArchive, "VN menu art: the main menu archive could not be read")) return;
    CutAll("menu/menu_shared_images_textures_xenon", kSharedImages);
    CutAll("menu/igm_comp_images_textures_xenon", kComponentImages);
    CutAll("menu/main_popups_textures_xenon", kPopupImages);
    CutAll("menu/menu_common_textures_xenon", kCommonImages);
    for (int rank = 1; rank <= kRankCount; ++rank) {
      // The numbers are padded differently: r001.res becomes rank_01.png.
      CutWhole(fmt::format("awards/images/ranks/r{:03}.res", rank), fmt::format("rank_{:02}", rank),
               /*trim=*/true);
    }
    CutWhole("menu/images/mainnav/mp_anypic.res", "polaroid", /*trim=*/false);
  }

  void CutHud() {
    if (!Load(kHudArchive, "VN menu art: the HUD archive could not be read")) return;
    CutAll("menu/igm_mp_cq_textures_xenon", kHudImages);
    CutWhole("textures/ui/minimap/minimapcompass.res", "compass", /*trim=*/true);
    CutCrosshairs("menu/hud_crosshair_textures_xenon");
    CutWhole("textures/ui/minimap/minimapoverlaycircle.res", "minimap_ring", /*trim=*/true);
  }

  void MakePaper() {
    std::vector<Picture> cards;
    for (size_t number = 1; number <= kPaperCardCount; ++number) {
      // Read back from the output folder, so the start-up art must have been extracted before.
      auto card = ReadPicture(folders_.output / fmt::format("startup/card{}.png", number));
      if (card) cards.push_back(std::move(*card));
    }
    // Missing cards may be there by the next run, so this one does not count as complete. Four
    // cards of unequal size give no paper either but leave complete_ alone, since another run
    // would meet the same cards.
    if (cards.size() < kPaperCardCount) complete_ = false;
    const std::optional<CardPaper> paper = PaperFromCards(cards);
    if (paper && Write(BlankPaper(*paper), "paper", Channels::kRgb)) return;
    QOR_LOG_WARN(
        "VN menu art: the card paper was not made (the startup cards are not in the cache yet)");
  }

 private:
  bool Load(const char* path, std::string_view warning) {
    // Frees the previous archive before the next is read, so that the two are never in memory
    // together.
    archive_.reset();
    archive_ = LoadArchive(GameDataPath(folders_.game, path));
    if (archive_) return true;
    QOR_LOG_WARN("{}", warning);
    // An archive that cannot be read keeps the marker from being written, unlike a sprite or
    // texture that is missing inside one.
    complete_ = false;
    return false;
  }

  void CutAll(std::string_view atlas, std::span<const Cut> cuts) {
    // Decoded once for all cuts from the atlas.
    const std::optional<Picture> texture = DecodeEntry(*archive_, TextureOf(atlas));
    if (!texture) {
      QOR_LOG_WARN("VN menu art: {} could not be decoded", TextureOf(atlas));
      // complete_ stays as it is: what this archive does not have, another run would not find
      // either.
      return;
    }
    const SpriteRects rects = AtlasRects(*archive_, DescriptionOf(atlas));
    for (const Cut& cut : cuts) CutOne(atlas, *texture, rects, cut);
  }

  // The whole atlas, and every sprite that it has.
  void CutCrosshairs(std::string_view atlas) {
    const std::optional<Picture> texture =
        CutWhole(TextureOf(atlas), "xhair_atlas", /*trim=*/false);
    if (!texture) return;
    const SpriteRects rects = AtlasRects(*archive_, DescriptionOf(atlas));
    for (const auto& [key, rect] : rects) {
      // The joined name is a temporary string that lives until CutOne returns, long enough for the
      // view in Cut. Keys that cannot be in a file name are left out without a warning.
      if (CanBeInFileName(key)) CutOne(atlas, *texture, rects, {key, "xhair_" + key});
    }
  }

  void CutOne(std::string_view atlas, const Picture& texture, const SpriteRects& rects,
              const Cut& cut) {
    const auto rect = rects.find(cut.key);
    const auto sprite =
        rect != rects.end() ? CutSprite(texture, rect->second, !cut.opaque) : std::nullopt;
    // Empty both when the atlas has no such key and when CutSprite gives nothing; the warning is
    // the same.
    if (sprite) {
      Write(*sprite, cut.name, cut.opaque ? Channels::kRgb : Channels::kRgba);
    } else {
      QOR_LOG_WARN("VN menu art: sprite {} ({}) is not in {}", cut.key, cut.name,
                   DescriptionOf(atlas));
    }
  }

  // Returns the decoded texture.
  std::optional<Picture> CutWhole(std::string_view entry, std::string_view name, bool trim) {
    std::optional<Picture> texture = DecodeEntry(*archive_, entry);
    if (texture) {
      // If CutSprite gives nothing, the texture is written as it was decoded.
      Write(CutSprite(*texture, {}, trim).value_or(*texture), name, Channels::kRgba);
    } else {
      QOR_LOG_WARN("VN menu art: {} ({}) could not be decoded", entry, name);
    }
    return texture;
  }

  // Every picture is written through here, which keeps count_ and complete_ right. One failed
  // write, as on a full disk, leaves the run incomplete for good.
  bool Write(const Picture& picture, std::string_view name, Channels channels) {
    const bool written =
        WritePicture(picture, folders_.output / fmt::format("menu/{}.png", name), channels);
    count_ += written;
    complete_ &= written;
    return written;
  }

  // Only a reference, so the Folders must outlive this object.
  const Folders& folders_;
  std::optional<Archive> archive_;
  int count_ = 0;
  bool complete_ = true;
};

}  // namespace

bool HasMenuArt(const Folders& folders) {
  const auto marker = qor::ReadTextFile(folders.output / "menu" / kMarkerName);
  // A marker of a later version is accepted as well: with kVersion at 3, "3" and "4" pass and "2"
  // does not.
  return marker && qor::LeadingInteger<int>(*marker) >= kVersion;
}

void ExtractMenuArt(const Folders& folders) {
  const Stopwatch stopwatch;
  const fs::path marker = folders.output / "menu" / kMarkerName;
  // Comes first, as the pictures and the marker all go into this folder.
  qor::CreateFolders(marker.parent_path());
  MenuArt art(folders);
  art.CutMainMenu();
  art.CutHud();
  art.MakePaper();
  // Written last, so a run that is broken off leaves no new marker behind it and is repeated.
  if (art.complete() && !qor::WriteFileAtomic(marker, fmt::format("{}\n", kVersion))) {
    QOR_LOG_WARN("VN menu art: {} could not be written", marker.native());
  }
  QOR_LOG_INFO("VN menu art: {} pictures from the game's menus in {} ms", art.count(),
               stopwatch.milliseconds());
}

}  // namespace varnok::art
