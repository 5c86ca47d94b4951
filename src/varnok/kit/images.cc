/*
 * Loads picture files, places them in the texture atlas and draws them fitted into boxes.
 * LoadImageFile decodes a file on first use, may shrink it, and keeps the pixels under its path;
 * PlaceImageFile hands those pixels to the atlas whenever a caller needs the rectangle. The menu
 * art functions turn a name into a path in the art folder and go the same way, so SetMenuArtDir
 * has to come first. Masks skip the files and are built from the caller's bytes under a name.
 */
#include "varnok/kit/images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "qor/base/bits.h"
#include "qor/base/clock.h"
#include "qor/base/file.h"
#include "varnok/kit/atlas.h"
#include "varnok/web/picture.h"

namespace varnok::kit {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRetryAfter(2);
constexpr int kArtMaxWidth = 1280;
constexpr int kChannels = 4;
constexpr ImU32 kLetterboxTint = IM_COL32(70, 72, 78, 255);

// Empty pixels mean that the file is not loaded. The size is that of the kept pixels, after any
// reduction.
struct FileImage {
  ImVec2 size() const { return ImVec2(width, height); }

  AtlasSlot slot;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::optional<qor::Clock::time_point> last_try;
};

template <typename T>
using ByName = std::map<std::string, T, std::less<>>;

// Makes a key only for a new entry, since this runs in every frame.
template <typename T>
T& Entry(ByName<T>& map, std::string_view name) {
  const auto found = map.find(name);
  return found != map.end() ? found->second : map[std::string(name)];
}

ByName<FileImage> g_images;
ByName<AtlasSlot> g_masks;
fs::path g_menu_art_dir;
fs::path g_menu_cache_dir;
// Full paths by art name, kept so that drawing does not build a path in every frame.
ByName<fs::path> g_art_files;

// Each texel becomes the mean of a square block, or of as many of its rows as there are.
void Reduce(FileImage& image, int factor) {
  // Columns and rows beyond the last whole block are dropped: width 1931 at factor 2 gives 965.
  // The lower bound of 1 serves a very flat picture.
  const int width = std::max(1, image.width / factor), height = std::max(1, image.height / factor);
  // A picture 2 rows high reduced by 3 becomes one row, made from the 2 rows that exist; reading a
  // third would leave the buffer.
  const int rows = std::min(factor, image.height);
  const size_t old_pitch = size_t{kChannels} * image.width;
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t{kChannels} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The first byte of the block: at factor 2, the texel x = 1 of the top row starts at byte 8,
      // the third old texel.
      const uint8_t* block = &image.pixels[(y * old_pitch + x * kChannels) * factor];
      uint64_t sums[kChannels] = {};
      for (int row = 0; row < rows; ++row, block += old_pitch) {
        for (int i = 0; i < factor * kChannels; ++i) sums[i % kChannels] += block[i];
      }
      // Divides by the number of texels summed. Alpha is averaged like the colours and does not
      // weight them.
      for (uint64_t sum : sums) pixels.push_back(sum / (rows * factor));
    }
  }
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
}

FileImage* LoadImageFile(const fs::path& file, int max_width) {
  // The path alone is the key, so `max_width` counts only in the call that loads the file. If
  // ImageFileSize comes first, with 0, the picture stays whole for later drawing.
  FileImage& image = Entry(g_images, file.native());
  if (!image.pixels.empty()) return &image;
  const auto now = qor::Clock::now();
  if (image.last_try && now - *image.last_try < kRetryAfter) return nullptr;
  // Set before reading, so a file that is absent and one that does not decode both wait before the
  // next attempt.
  image.last_try = now;

  const auto bytes = qor::ReadFile(file);
  if (!bytes) return nullptr;
  image.pixels = DecodePicture(bytes->data(), bytes->size(), image.width, image.height);
  if (image.pixels.empty()) return nullptr;
  if (max_width > 0 && image.width > max_width) {
    // Rounding up keeps the result within the limit: 1300 over 1280 gives factor 2 and a width of
    // 650.
    Reduce(image, qor::DivRoundUp<uint32_t>(image.width, max_width));
  }
  return &image;
}

std::optional<ImFontAtlasRect> PlaceImageFile(const fs::path& file, int max_width) {
  FileImage* image = LoadImageFile(file, max_width);
  if (!image) return std::nullopt;
  return PlacePixels(image->slot, image->width, image->height, image->pixels);
}

// `wider` is the picture's aspect over the box's.
void DrawCovering(ImDrawList* draw, const ImFontAtlasRect& picture, const Rect& box, float wider,
                  ImU32 colour) {
  // The share of the picture that does not fit. At `wider` = 2 half of the width is lost, and at
  // 0.5 half of the height.
  const ImVec2 lost = wider > 1 ? ImVec2(1 - 1 / wider, 0) : ImVec2(0, 1 - wider);
  // Scaled to the picture's own part of the atlas and halved, so that both sides lose the same.
  const ImVec2 cut = lost * (picture.uv1 - picture.uv0) / 2;
  AtlasQuad(draw, box, picture.uv0 + cut, picture.uv1 - cut, colour);
}

// With full width, aspect 2 in a box of 400 x 400 gives 400 x 200, starting 100 below the top. The
// caller picks the side that makes the picture fit.
Rect LargestInside(const Rect& box, float aspect, bool full_width) {
  if (full_width) {
    const float height = box.width() / aspect;
    return Rect::Sized({box.min.x, std::round(box.centre().y - height / 2)}, {box.width(), height});
  }
  const float width = box.height() * aspect;
  return Rect::Sized({std::round(box.centre().x - width / 2), box.min.y}, {width, box.height()});
}

const fs::path& ArtFile(std::string_view name) {
  fs::path& file = Entry(g_art_files, name);
  if (file.empty()) file = g_menu_art_dir / (std::string(name) + ".png");
  return file;
}

}  // namespace

bool DrawImageFile(ImDrawList* draw, const fs::path& file, const Rect& box, Fit fit, int max_width,
                   ImU32 colour) {
  const auto picture = PlaceImageFile(file, max_width);
  if (!picture) return false;
  // The aspect below divides by the width. The picture is loaded, so the result is true although
  // there is nothing to cover.
  if (box.width() <= 0) return true;

  const float aspect = static_cast<float>(picture->w) / picture->h;
  // A 16:9 picture in a square box gives about 1.78 and is letterboxed; a 4:3 box gives 1.33,
  // still over the limit, while 3:2 gives 1.19 and is covered.
  const float wider = aspect / (box.width() / std::max(box.height(), 1.0f));
  if (fit == Fit::kLetterbox && (wider > 1.3f || wider < 0.75f)) {
    // The dim copy goes first, since the whole picture has to lie over it.
    DrawCovering(draw, *picture, box, wider, kLetterboxTint);
    AtlasQuad(draw, LargestInside(box, aspect, wider > 1), picture->uv0, picture->uv1, colour);
  } else if (fit == Fit::kStretch) {
    AtlasQuad(draw, box, picture->uv0, picture->uv1, colour);
  } else {
    DrawCovering(draw, *picture, box, wider, colour);
  }
  return true;
}

ImVec2 ImageFileSize(const fs::path& file) {
  const FileImage* image = LoadImageFile(file, 0);
  return image ? image->size() : ImVec2();
}

bool ImageFileUv(const fs::path& file, ImVec2& uv0, ImVec2& uv1, int& width, int& height) {
  const auto picture = PlaceImageFile(file, 0);
  if (!picture) return false;
  uv0 = picture->uv0;
  uv1 = picture->uv1;
  width = picture->w;
  height = picture->h;
  return true;
}

bool DrawMask(ImDrawList* draw, std::string_view name, std::span<const uint8_t> mask, int size,
              const Rect& box, ImU32 colour) {
  // The mask must hold at least size * size bytes, row by row. It becomes white with that alpha,
  // so that `colour` can tint it when drawn.
  const auto picture = AtlasRect(Entry(g_masks, name), size, size, [&](AtlasBlock block) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) block.Row(y)[x] = WithAlpha(kWhite, mask[y * size + x]);
    }
  });
  if (picture) AtlasQuad(draw, box, picture->uv0, picture->uv1, colour);
  return picture.has_value();
}

void SetMenuArtDir(const fs::path& folder) {
  g_menu_art_dir = folder;
  // Two levels up from "extracted/menu". A trailing slash would count as a level and give the
  // wrong folder.
  g_menu_cache_dir = folder.parent_path().parent_path();
  // These paths start with the old folder. Loaded pictures can stay, because they are kept by full
  // path.
  g_art_files.clear();
}

const fs::path& MenuArtDir() { return g_menu_art_dir; }
const fs::path& MenuCacheDir() { return g_menu_cache_dir; }

bool Art(ImDrawList* draw, std::string_view name, const Rect& box, Fit fit, ImU32 colour) {
  return !g_menu_art_dir.empty() &&
         DrawImageFile(draw, ArtFile(name), box, fit, kArtMaxWidth, colour);
}

ImVec2 ArtSize(std::string_view name) {
  return g_menu_art_dir.empty() ? ImVec2() : ImageFileSize(ArtFile(name));
}

float ArtAt(ImDrawList* draw, std::string_view name, ImVec2 position, float height, ImU32 colour,
            bool paint) {
  const ImVec2 size = ArtSize(name);
  // Keeps a missing picture from dividing by zero below.
  if (size.x <= 0 || size.y <= 0) return 0;
  // Art of 200 x 100 at height 30 becomes 60 wide.
  const float width = size.x * height / size.y;
  const Rect box = Rect::Sized({position.x, position.y - height / 2}, {width, height});
  if (paint) Art(draw, name, box, Fit::kStretch, colour);
  return width;
}

}  // namespace varnok::kit
