// Redraws the button prompts of the game's UI atlases in the player's style, and the lettered
// flags into its icon atlas, as the renderer's texture patcher. The renderer's draw thread patches;
// the pad read's thread asks for the signature. Both under the one mutex.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "varnok/input/hud/atlas_table.h"
#include "varnok/input/hud/prompt_choice.h"

namespace varnok {

class AtlasPatcher {
 public:
  AtlasPatcher(std::span<const Atlas> atlases, std::filesystem::path pictures)
      : atlases_(atlases), pictures_(std::move(pictures)) {}

  // As the renderer's texture patcher: true for a known atlas, with `out` the new picture in B, G,
  // R, A (or empty for the game's own).
  bool Patch(uint32_t width, uint32_t height, const uint8_t* guest_data, std::vector<uint8_t>& out,
             bool again, uint32_t scale, const uint8_t* hd_pixels);

  // What the atlases show in this style: a change of it calls for a repatch.
  std::string Signature(const std::string& style, bool seated);

 private:
  const Atlas* Find(uint32_t width, uint32_t height, const uint8_t* guest_data, bool again) const;
  void Untouched(const Atlas& atlas, const uint8_t* guest_data, std::vector<uint8_t>& out,
                 uint32_t scale, const uint8_t* hd_pixels);
  bool PatchIcons(const Atlas& atlas, const uint8_t* guest_data, std::vector<uint8_t>& out,
                  bool again, uint32_t scale, const uint8_t* hd_pixels);
  std::string KeyList(bool seated);

  const std::span<const Atlas> atlases_;
  std::mutex mutex_;
  PromptPictures pictures_;
  std::map<const Atlas*, std::vector<uint8_t>> untouched_;
};

// Draws the picture, turned by quarter turns clockwise, into the rectangle of `rgba`, whose rows
// are `row_pixels` long: scaled to fit, centred, the rest of the rectangle transparent.
void DrawPicture(std::vector<uint8_t>& rgba, uint32_t row_pixels, const AtlasButton& rect,
                 uint32_t scale, const PromptPicture& picture, int rotation);

// The console's tiled 32-bit texels (A, R, G, B) as R, G, B, A rows.
std::vector<uint8_t> UntileArgb(const uint8_t* guest_data, uint32_t width, uint32_t height);

}  // namespace varnok
