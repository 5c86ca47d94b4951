// Picture files and the art taken from the game. Each is decoded once and kept by its path; a file
// that cannot be read draws nothing and is tried again every two seconds.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "varnok/kit/palette.h"
#include "varnok/kit/rect.h"

namespace varnok::kit {

// How a picture goes into a box of another shape.
enum class Fit {
  // Keeps its shape and loses what overflows.
  kCover,
  kStretch,
  // Whole, over a dim copy of itself, when the shapes differ much; else as kCover.
  kLetterbox,
};

// False when nothing was drawn. A picture wider than a positive `max_width` is reduced by a whole
// factor when it is first loaded.
bool DrawImageFile(ImDrawList* draw, const std::filesystem::path& file, const Rect& box,
                   Fit fit = Fit::kCover, int max_width = 0, ImU32 colour = kWhite);
// Zeros when it cannot be loaded.
ImVec2 ImageFileSize(const std::filesystem::path& file);
// Where the picture lies in the atlas, for drawing at once. A failure leaves the outputs alone.
bool ImageFileUv(const std::filesystem::path& file, ImVec2& uv0, ImVec2& uv1, int& width,
                 int& height);

// A square of `size` x `size` alpha bytes, which must stay the same for one name.
bool DrawMask(ImDrawList* draw, std::string_view name, std::span<const uint8_t> mask, int size,
              const Rect& box, ImU32 colour);

// The folder "extracted/menu" of the cache, and the cache folder that this implies.
void SetMenuArtDir(const std::filesystem::path& folder);
const std::filesystem::path& MenuArtDir();
const std::filesystem::path& MenuCacheDir();

// The picture NAME.png of the menu art.
bool Art(ImDrawList* draw, std::string_view name, const Rect& box, Fit fit, ImU32 colour = kWhite);
ImVec2 ArtSize(std::string_view name);
// At that height, from the position's x and centred on its y. Gives the width, 0 for a missing
// picture; only measures when `paint` is false.
float ArtAt(ImDrawList* draw, std::string_view name, ImVec2 position, float height,
            ImU32 colour = kWhite, bool paint = true);

}  // namespace varnok::kit
