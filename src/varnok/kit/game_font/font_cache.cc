/*
 * Supplies fonts from decoded cache files and fills in missing files from the game's font archive.
 * Loading one font reads its file first, and for the main font it can fall back to the game and
 * store the result. Preparing the set lists the fonts whose files do not decode, opens the archive
 * once and builds those fonts from it. Both paths turn a pair of archive entries into a font with
 * FontFromEntries and write it with WriteCache.
 */
#include "varnok/kit/game_font/font_cache.h"

#include <array>
#include <mutex>

#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/files/formats/archive.h"

namespace varnok {
namespace game_font {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 8> kFontNames{
    kMainFont,     "headline_large", "headline_medium", "normal_medium",
    "list_header", "list_item",      "normal_small",    "headnumbers"};

// Held for a whole preparation, so a second caller waits and then finds the files that the first
// one wrote.
constinit std::mutex g_prepare_mutex;

fs::path CachePath(const fs::path& cache_dir, std::string_view name) {
  return cache_dir / fmt::format("vn_font_{}.bin", name);
}

// A file that cannot be read and one that does not decode give the same empty result, so both
// count as missing.
std::optional<FontData> ReadCache(const fs::path& cache_dir, std::string_view name) {
  const auto file = qor::ReadFile(CachePath(cache_dir, name));
  return file ? DecodeCache(*file) : std::nullopt;
}

bool WriteCache(const fs::path& cache_dir, std::string_view name, const FontData& font) {
  const fs::path file = CachePath(cache_dir, name);
  qor::CreateFolders(cache_dir);
  if (qor::WriteFileAtomic(file, EncodeCache(font))) return true;
  QOR_LOG_WARN("VN menu fonts: {} could not be written", file.native());
  return false;
}

std::vector<std::string_view> MissingFonts(const fs::path& cache_dir) {
  std::vector<std::string_view> missing(kFontNames.begin(), kFontNames.end());
  // Decodes each file in full rather than testing that it exists, so one with another version
  // number is also made anew.
  std::erase_if(missing,
                [&](std::string_view name) { return ReadCache(cache_dir, name).has_value(); });
  return missing;
}

fs::path FontArchivePath(const fs::path& game_dir) {
  return GameDataPath(game_dir, "build_overlay-00.plbk");
}

// The glyph document, then the texture.
std::array<std::string, 2> EntryNames(std::string_view name) {
  return {fmt::format("Output/xenon/Fonts/us/{}_meta.dbx", name),
          fmt::format("Output/xenon/Fonts/us/{}_texture.res", name)};
}

std::optional<FontData> BuildFont(const Archive& archive, std::string_view name) {
  const auto [document_name, texture_name] = EntryNames(name);
  const auto document = archive.Find(document_name);
  const auto texture = archive.Find(texture_name);
  return document && texture ? FontFromEntries(name, *document, *texture) : std::nullopt;
}

std::optional<FontData> ReadFontFromGame(const fs::path& game_dir, std::string_view name) {
  std::vector<std::vector<uint8_t>> entries;
  // The entries are used in the order of EntryNames: 0 is the document, 1 the texture.
  if (!ReadPlbkEntries(FontArchivePath(game_dir), EntryNames(name), entries)) return std::nullopt;
  return FontFromEntries(name, entries[0], entries[1]);
}

}  // namespace

std::optional<FontData> LoadFont(std::string_view name, const fs::path& game_dir,
                                 const fs::path& cache_dir) {
  std::optional<FontData> font = ReadCache(cache_dir, name);
  // An empty result is final for the other fonts; they reach the cache through VnFontPrepare.
  if (font || name != kMainFont || game_dir.empty()) return font;
  font = ReadFontFromGame(game_dir, name);
  // The result of the write is ignored: the font in memory is good for this run even if its file
  // could not be made.
  if (font) WriteCache(cache_dir, name, *font);
  return font;
}

}  // namespace game_font

void VnFontPrepare(const std::filesystem::path& game_dir, const std::filesystem::path& cache_dir) {
  using namespace game_font;
  std::lock_guard lock(g_prepare_mutex);
  const std::vector<std::string_view> missing = MissingFonts(cache_dir);
  if (missing.empty()) return;

  const std::optional<Archive> archive = LoadArchive(FontArchivePath(game_dir));
  if (!archive) {
    QOR_LOG_WARN("VN menu fonts: the game's font archive could not be read");
    return;
  }
  int written = 0;
  for (const std::string_view name : missing) {
    if (const std::optional<FontData> font = BuildFont(*archive, name)) {
      // Adds 1 for a written file and 0 for a failed one.
      written += WriteCache(cache_dir, name, *font);
    } else {
      QOR_LOG_WARN("VN menu fonts: {} could not be read from the game", name);
    }
  }
  // With three of the eight missing and one of those failing, this reports 2 of 3 prepared and 5
  // already there.
  QOR_LOG_INFO("VN menu fonts: {} of {} prepared from the game's atlases ({} already there)",
               written, missing.size(), kFontNames.size() - missing.size());
}

bool VnFontsPrepared(const std::filesystem::path& cache_dir) {
  return game_font::MissingFonts(cache_dir).empty();
}

}  // namespace varnok
