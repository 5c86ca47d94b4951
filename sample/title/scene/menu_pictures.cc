/*
 * Loads one texture from a packed archive and keeps it for the rest of the run. LoadMenuPictures
 * opens the archive, and ReadTexture finds the entry, checks its header and reads the texels
 * straight into physical memory, leaving the byte swap to the GPU. MainNavPicture gives null until
 * a load has succeeded, so the load has to come first.
 */
#include "sample/title/scene/menu_pictures.h"

#include "sample/title/base/archive.h"
#include "sample/title/base/report.h"
#include "sample/title/d3d/d3d.h"

namespace sample {
namespace {

constexpr char kMenuArchive[] = "game:\\dist\\xenon\\menu\\main\\mainmenu-00.plbk";
constexpr char kMainNavPicture[] = "Menu/Images/MainNav/MP_AnyPic.res";

// A texture resource: an optional prefix that begins "RES", a header of big-endian words, and
// the top level's tiled texels.
constexpr uint32_t kPrefixSize = 64, kHeaderSize = 92;
constexpr uint32_t kFormatField = 8, kWidthField = 16, kHeightField = 20;
constexpr uint32_t kLargestSide = 4096;

// The compressed ones, in tiles of 32 x 32 blocks of 4 x 4 texels.
struct BlockFormat {
  uint32_t code;
  xenos::TextureFormat format;
  uint32_t block_bytes;
};
constexpr BlockFormat kFormats[] = {{0, xenos::TextureFormat::k_DXT1, 8},
                                    {1, xenos::TextureFormat::k_DXT2_3, 16},
                                    {2, xenos::TextureFormat::k_DXT4_5, 16}};
constexpr uint32_t kTileTexels = 4 * xenos::kTextureTileWidthHeight;

bool has_main_nav_picture = false;
d3d::Texture main_nav_picture;

// Takes the word in the CPU's own byte order, which suits the big-endian header without a swap.
uint32_t WordAt(const uint8_t* bytes) {
  uint32_t word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

const BlockFormat* FindFormat(uint32_t code) {
  for (const BlockFormat& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

// Rounds each side up to whole tiles of 128 texels: 200 x 100 in the 8-byte format takes 64 x 32
// blocks, or 16384 bytes.
uint32_t TiledBytes(uint32_t width, uint32_t height, const BlockFormat& format) {
  const auto blocks = [](uint32_t texels) {
    return (texels + kTileTexels - 1) / kTileTexels * xenos::kTextureTileWidthHeight;
  };
  return blocks(width) * blocks(height) * format.block_bytes;
}

bool ReadTexture(Archive& archive, const char* name, d3d::Texture& texture) {
  Archive::Entry entry;
  uint8_t header[kPrefixSize + kHeaderSize];
  if (!archive.Find(name, entry)) return false;
  // Asks for enough to hold both layouts. Without a prefix the last 64 bytes are already texels,
  // which are ignored here and read again below.
  const uint32_t got = archive.Read(entry, 0, header, sizeof header);
  const uint32_t prefix = got >= 3 && memcmp(header, "RES", 3) == 0 ? kPrefixSize : 0;
  if (got < prefix + kHeaderSize) return false;
  const uint8_t* fields = header + prefix;
  const BlockFormat* format = FindFormat(WordAt(fields + kFormatField));
  const uint32_t width = WordAt(fields + kWidthField), height = WordAt(fields + kHeightField);
  // A side of 0 wraps round to the largest unsigned value, so one comparison refuses both 0 and
  // anything above 4096.
  if (!format || width - 1 >= kLargestSide || height - 1 >= kLargestSide) return false;

  const uint32_t size = TiledBytes(width, height, *format);
  auto* texels = static_cast<uint8_t*>(d3d::AllocatePhysical(size));
  if (!texels || archive.Read(entry, prefix + kHeaderSize, texels, size) != size) return false;
  // The GPU reads memory and not the CPU's cache, so the texels must be written back before
  // anything samples them.
  d3d::FlushCpuRange(texels, texels + size);
  texture = d3d::CreateTexture({.width = width,
                                .height = height,
                                .format = format->format,
                                .texels = texels,
                                .endian = xenos::Endian::kSwapBytesIn16});
  return true;
}

}  // namespace

void LoadMenuPictures() {
  Archive archive(kMenuArchive);
  if (!archive.is_open()) return Report("cannot read the menu archive");
  has_main_nav_picture = ReadTexture(archive, kMainNavPicture, main_nav_picture);
  Report(has_main_nav_picture ? "menu picture " : "cannot read the menu picture ", kMainNavPicture);
}

const d3d::Texture* MainNavPicture() { return has_main_nav_picture ? &main_nav_picture : nullptr; }

}  // namespace sample
