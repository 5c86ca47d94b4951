/*
 * Writes the game's menu and HUD textures as PNG files, with a manifest that lists them by key. A
 * detached thread does the work when an environment variable names a folder. It walks the archives
 * one after another, and a single exporter picks entries by name, computes a key for each texture,
 * skips keys it has met, and decodes and writes the rest. The manifest grows in memory and is
 * written after the last archive.
 */
#include "varnok/files/hd_export/hd_export.h"

#include <algorithm>
#include <array>
#include <thread>
#include <unordered_set>

#include "prismark/draw/hd/hd_pack.h"
#include "qor/base/bits.h"
#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/logging/log.h"
#include "varnok/files/formats/texture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
namespace xenos = qor::graphics::xenos;

// A texture must reach both this and the next limit. At 64 by 64, DXT1 has 2048 bytes and is left
// out, while DXT5 has 4096 and is taken.
constexpr uint32_t kSmallestSide = 16;
constexpr size_t kFewestTexelBytes = 4096;
constexpr size_t kMostHashedBytes = 65536;

// Ties a format number of the archives to the guest's format. For the block formats the bits are
// an average: a DXT1 block has 8 bytes for 16 texels, which makes 4.
struct ExportFormat {
  TextureResource::Format resource;
  xenos::TextureFormat guest;
  uint32_t bits_per_texel;
};

// Textures in a format without a row here, such as kAlpha, are not exported even though they can
// be decoded.
constexpr std::array kFormats{
    ExportFormat{TextureResource::kDxt1, xenos::TextureFormat::k_DXT1, 4},
    ExportFormat{TextureResource::kDxt3, xenos::TextureFormat::k_DXT2_3, 8},
    ExportFormat{TextureResource::kDxt5, xenos::TextureFormat::k_DXT4_5, 8},
    ExportFormat{TextureResource::kArgb, xenos::TextureFormat::k_8_8_8_8, 32},
};

// Sorted, and without those of the voices.
std::vector<fs::path> ListArchives(const fs::path& game_dir) {
  std::vector<fs::path> archives;
  std::error_code error;
  // An error ends the walk without an exception, and the archives found so far are still used.
  for (fs::recursive_directory_iterator entry(GameDataPath(game_dir), error), end;
       !error && entry != end; entry.increment(error)) {
    // Relative to the game's folder, so that a "/vo/" further up the path does not count.
    const std::string relative = qor::ToLower(entry->path().lexically_relative(game_dir).native());
    if (entry->path().extension() == ".plbk" && !qor::Contains(relative, "/vo/")) {
      archives.push_back(entry->path());
    }
  }
  // Directory order is unspecified. Sorting settles which archive comes first, and so which name a
  // texture found twice gets in the manifest.
  std::ranges::sort(archives);
  return archives;
}

// Folder and word tests ignore letter case, but the ending must be ".res" as written.
// "Menu/Back.res" passes; "Menu/Font.res" does not.
bool IsUiTextureName(std::string_view name) {
  const std::string lower = qor::ToLower(name);
  const auto has = [&](std::string_view part) { return qor::Contains(lower, part); };
  return name.ends_with(".res") && (has("menu/") || has("awards/") || has("/ui/") || has("hud")) &&
         !has("font") && !has("dummy");
}

// How much of the texture the renderer takes for its top level, with the padding of its tiles.
size_t TiledExtent(const TextureResource& texture, xenos::TextureFormat format) {
  // The second argument is the width in units of 32 texels, rounded up: 100 gives 4.
  return qor::graphics::texture_util::GetGuestTextureLayout(
             xenos::DataDimension::k2DOrStacked, qor::DivRoundUp(texture.width, 32u), texture.width,
             texture.height, 1, /*is_tiled=*/true, format, /*has_packed_levels=*/false,
             /*has_base=*/true, /*max_level=*/0)
      .base.level_extent_bytes;
}

// Empty for a texture that is too small to be replaced, or cut short.
std::optional<uint64_t> ExportKey(const TextureResource& texture, const ExportFormat& format) {
  const size_t texel_bytes = size_t{texture.width} * texture.height * format.bits_per_texel / 8;
  if (std::min(texture.width, texture.height) < kSmallestSide || texel_bytes < kFewestTexelBytes) {
    return std::nullopt;
  }
  // The padded extent is tried first, and the bare texel size serves when the data is too short
  // for it. The length hashed affects the key, so this order matters. At 512 by 512 with 8 bits,
  // the 262144 texel bytes are cut to 65536.
  for (size_t size : {TiledExtent(texture, format.guest), texel_bytes}) {
    size = std::min(size, kMostHashedBytes);
    if (size > texture.texels.size()) continue;
    return prismark::HdTextureKey(texture.texels.first(size), format.guest, texture.width,
                                  texture.height);
  }
  return std::nullopt;
}

// One exporter serves a whole run, so that a texture held by several archives is written once,
// under the first name met.
class Exporter {
 public:
  explicit Exporter(const fs::path& folder) : folder_(folder) {}

  const std::string& manifest() const { return manifest_; }
  int count() const { return count_; }

  void Export(const Archive& archive) {
    for (const Archive::Entry& entry : archive.entries()) {
      const auto bytes = archive.BytesOf(entry);
      if (bytes && IsUiTextureName(entry.name)) Export(entry.name, *bytes);
    }
  }

 private:
  void Export(std::string_view name, std::span<const uint8_t> resource) {
    const std::optional<TextureResource> texture = TextureResource::Parse(resource);
    if (!texture) return;
    const auto format = std::ranges::find(kFormats, texture->format, &ExportFormat::resource);
    if (format == kFormats.end()) return;
    const std::optional<uint64_t> key = ExportKey(*texture, *format);
    // The key is recorded before decoding, so if the picture cannot be decoded or written, a later
    // copy is not tried.
    if (!key || !seen_.insert(*key).second) return;

    const std::string file = fmt::format("{:016x}.png", *key);
    const std::optional<Picture> picture = DecodeXenonTexture(resource);
    if (!picture || !WritePicture(*picture, folder_ / file, Channels::kRgba)) return;
    // Added only once the PNG is written, so that each row has its file. The fields follow the
    // order of the heading in `manifest_`.
    manifest_ += fmt::format("{:016x}\t{}\t{}\t{}\t{}\t{}\t{}\n", *key,
                             static_cast<uint32_t>(format->guest), texture->width, texture->height,
                             static_cast<uint32_t>(format->resource), file, name);
    ++count_;
  }

  // Not a copy: the folder must outlive the exporter.
  const fs::path& folder_;
  std::unordered_set<uint64_t> seen_;
  std::string manifest_ = "key\tguest_format\twidth\theight\tres_format\tpng\tname\n";
  int count_ = 0;
};

}  // namespace

void HdExportUi(const fs::path& game_dir) {
  if (const auto folder = qor::GetNonEmptyEnv("VN_HD_EXPORT_UI")) {
    // The thread gets its own copies of both paths, so it does not depend on the caller's. Nothing
    // waits for it, and a process that ends early can leave pictures without a manifest.
    std::thread(ExportUiTextures, game_dir, fs::path(*folder)).detach();
  }
}

void ExportUiTextures(const fs::path& game_dir, const fs::path& folder) {
  if (!qor::CreateFolders(folder)) {
    QOR_LOG_WARN("VN HD export: could not make {}", folder.native());
    return;
  }
  Exporter exporter(folder);
  for (const fs::path& path : ListArchives(game_dir)) {
    // Each archive is freed before the next is loaded. One that cannot be loaded is passed over.
    if (const std::optional<Archive> archive = LoadArchive(path)) exporter.Export(*archive);
  }
  const fs::path manifest = folder / "manifest.tsv";
  // Written even when no picture was exported; it then holds just the heading.
  if (!qor::WriteFileAtomic(manifest, exporter.manifest())) {
    QOR_LOG_WARN("VN HD export: could not write {}", manifest.native());
    return;
  }
  QOR_LOG_INFO("VN HD export: {} menu and HUD pictures written to {}", exporter.count(),
               folder.native());
}

}  // namespace varnok
