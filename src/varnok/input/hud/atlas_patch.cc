/*
 * Replaces button pictures inside the game's prompt atlases and adds flag letters to its icon
 * atlas. Patch recognises an atlas by size and hash, fills the output with the atlas as it was
 * before any drawing, draws the chosen pictures over it in R, G, B, A order and swaps to the
 * renderer's order last. Starting afresh keeps an earlier style from showing through. Untouched
 * and KeyList use shared state without locking, so their callers hold mutex_.
 */
#include "varnok/input/hud/atlas_patch.h"

#include <algorithm>
#include <cmath>

#include "fmt/format.h"
#include "qor/base/hash.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/logging/log.h"
#include "varnok/input/look/fov_state.h"
#include "varnok/input/map/icon_atlas.h"

namespace varnok {
namespace {

constexpr const char* kKeyListButtons[] = {"a", "b", "x", "y", "lb", "rb", "lt", "rt", "dpad_up"};

// The renderer takes B, G, R, A.
void SwapRedAndBlue(std::vector<uint8_t>& pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

// Reads a picture as if it had been turned clockwise by `rotation` quarter turns; the effective
// size is the one after turning. A picture 10 wide and 20 high with rotation 1 reads as 20 by 10,
// and its point (0, 0) comes from column 0, row 19.
struct Sampler {
  const PromptPicture& picture;
  int rotation;
  int effective_width;
  int effective_height;

  const uint8_t* At(int eu, int ev) const {
    const int pw = picture.width, ph = picture.height;
    int c = eu, r = ev;
    switch (rotation) {
      case 1:
        c = ev, r = ph - 1 - eu;
        break;
      case 2:
        c = pw - 1 - eu, r = ph - 1 - ev;
        break;
      case 3:
        c = pw - 1 - ev, r = eu;
        break;
      default:
        break;
    }
    return &picture.pixels[(static_cast<size_t>(r) * pw + c) * 4];
  }

  void Bilinear(float u, float v, uint8_t* target) const {
    // Both neighbours are clamped, so the outermost pixels repeat at the border: u = -0.3 floors
    // to -1, and columns -1 and 0 both become 0.
    const int ua = std::clamp(static_cast<int>(std::floor(u)), 0, effective_width - 1);
    const int ub = std::clamp(static_cast<int>(std::floor(u)) + 1, 0, effective_width - 1);
    const int va = std::clamp(static_cast<int>(std::floor(v)), 0, effective_height - 1);
    const int vb = std::clamp(static_cast<int>(std::floor(v)) + 1, 0, effective_height - 1);
    const float fx = u - std::floor(u), fy = v - std::floor(v);
    const uint8_t *p00 = At(ua, va), *p10 = At(ub, va), *p01 = At(ua, vb), *p11 = At(ub, vb);
    for (int c = 0; c < 4; ++c) {
      // The added 0.5 makes the cast below round instead of cutting off.
      const float value = (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) +
                          fy * ((1 - fx) * p01[c] + fx * p11[c]) + 0.5f;
      target[c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
    }
  }
};

}  // namespace

std::vector<uint8_t> UntileArgb(const uint8_t* guest_data, uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  // Tiled rows are padded to a multiple of 32 pixels: a width of 100 has a pitch of 128. The
  // result has no padding.
  const uint32_t pitch = (width + 31) / 32 * 32;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* argb =
          guest_data + qor::graphics::texture_util::GetTiledOffset2D(x, y, pitch, 2);
      uint8_t* target = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      target[0] = argb[1];
      target[1] = argb[2];
      target[2] = argb[3];
      target[3] = argb[0];
    }
  }
  return rgba;
}

void DrawPicture(std::vector<uint8_t>& rgba, uint32_t row_pixels, const AtlasButton& rect,
                 uint32_t scale, const PromptPicture& picture, int rotation) {
  const int s = static_cast<int>(scale);
  const int left = rect.x * s, top = rect.y * s, w = rect.width * s, h = rect.height * s;
  const auto pixel = [&](int x, int y) {
    return &rgba[(static_cast<size_t>(y) * row_pixels + x) * 4];
  };
  // Cleared to transparent first, since a picture of another shape leaves margins where the old
  // one would still show.
  for (int y = top; y < top + h; ++y) std::fill_n(pixel(left, y), static_cast<size_t>(w) * 4, 0);
  const bool turned = rotation % 2 != 0;
  const Sampler sampler{picture, rotation, turned ? picture.height : picture.width,
                        turned ? picture.width : picture.height};
  const float ew = static_cast<float>(sampler.effective_width);
  const float eh = static_cast<float>(sampler.effective_height);
  // The smaller ratio fits the whole picture without distortion. For 20 by 10 in a 32 by 32
  // rectangle k is 1.6, which gives 32 by 16, centred with 8 empty rows above and below.
  const float k = std::min(w / ew, h / eh);
  const float ox = (w - k * ew) * 0.5f + left, oy = (h - k * eh) * 0.5f + top;
  for (int y = top; y < top + h; ++y) {
    // Maps the centre of a target pixel to picture coordinates, in which whole numbers are pixel
    // centres. The picture therefore spans -0.5 to eh - 0.5, and rows outside that stay
    // transparent.
    const float v = (y + 0.5f - oy) / k - 0.5f;
    if (v > eh - 0.5f || v < -0.5f) continue;
    for (int x = left; x < left + w; ++x) {
      const float u = (x + 0.5f - ox) / k - 0.5f;
      if (u < -0.5f || u > ew - 0.5f) continue;
      sampler.Bilinear(u, v, pixel(x, y));
    }
  }
}

const Atlas* AtlasPatcher::Find(uint32_t width, uint32_t height, const uint8_t* guest_data,
                                bool again) const {
  const Atlas* last = nullptr;
  int same_size = 0;
  for (const Atlas& atlas : atlases_) {
    if (atlas.width == width && atlas.height == height) ++same_size, last = &atlas;
  }
  if (same_size == 0) return nullptr;
  // With `again` set, a size that only one atlas has is enough, which saves hashing the pixels. If
  // several share the size, the hash must decide.
  if (again && same_size == 1) return last;
  const uint64_t hash = qor::Fnv1a({guest_data, static_cast<size_t>(width) * height * 4});
  const Atlas* found = nullptr;
  for (const Atlas& atlas : atlases_) {
    if (atlas.width == width && atlas.height == height && atlas.hash == hash) found = &atlas;
  }
  return found;
}

void AtlasPatcher::Untouched(const Atlas& atlas, const uint8_t* guest_data,
                             std::vector<uint8_t>& out, uint32_t scale, const uint8_t* hd_pixels) {
  if (hd_pixels) {
    out.assign(hd_pixels,
               hd_pixels + static_cast<size_t>(atlas.width) * scale * atlas.height * scale * 4);
    return;
  }
  std::vector<uint8_t>& picture = untouched_[&atlas];
  // Untiled once and then kept, so later calls no longer read the guest's pixels. The key is the
  // atlas's address, so an atlas must not move while its entry is in use.
  if (picture.empty()) picture = UntileArgb(guest_data, atlas.width, atlas.height);
  out = picture;
}

bool AtlasPatcher::PatchIcons(const Atlas& atlas, const uint8_t* guest_data,
                              std::vector<uint8_t>& out, bool again, uint32_t scale,
                              const uint8_t* hd_pixels) {
  const bool hd = hd_pixels != nullptr;
  std::lock_guard lock(mutex_);
  Untouched(atlas, guest_data, out, scale, hd_pixels);
  const int drawn =
      DrawFlagLetters(out, atlas.width * scale, atlas.height * scale, static_cast<int>(scale));
  // By now `out` is filled, but still in R, G, B, A order.
  if (drawn == 0) return false;
  if (!hd) FlagLettersReady();
  SwapRedAndBlue(out);
  if (!again && !hd)
    QOR_LOG_INFO("VN flags: {} lettered flags drawn into the game's icon atlas", drawn);
  return true;
}

std::string AtlasPatcher::KeyList(bool seated) {
  std::string list;
  for (const char* button : kKeyListButtons) {
    Choice choice;
    const bool chosen = pictures_.Choose("keyboard", button, seated, choice);
    list += fmt::format(" {}={}", button, chosen ? choice.picture : "-");
  }
  return list;
}

bool AtlasPatcher::Patch(uint32_t width, uint32_t height, const uint8_t* guest_data,
                         std::vector<uint8_t>& out, bool again, uint32_t scale,
                         const uint8_t* hd_pixels) {
  // Larger output needs both a scale of at least 2 and the pixels to go with it. A scale of 2
  // without them falls back to s = 1 and the guest's own picture.
  const bool hd = scale >= 2 && hd_pixels != nullptr;
  const uint32_t s = hd ? scale : 1;
  const Atlas* atlas = Find(width, height, guest_data, again);
  if (!atlas) return false;
  // This branch comes before the lock below, because PatchIcons takes mutex_ itself.
  if (atlas->name == kIconAtlasName) {
    return PatchIcons(*atlas, guest_data, out, again, s, hd ? hd_pixels : nullptr);
  }
  const std::string style = StyleSet();
  const bool seated = LocalSeatedNow();
  std::lock_guard lock(mutex_);
  // Nothing to replace, so `out` is left as it came. With `again` set the work goes on even
  // without a style, to put the game's own pictures back over those drawn earlier.
  if (!again && style.empty() && !hd) return true;
  Untouched(*atlas, guest_data, out, s, hd ? hd_pixels : nullptr);
  int drawn = 0;
  for (const AtlasButton& button : atlas->buttons) {
    Choice choice;
    // A button without a choice keeps the picture that the atlas already has.
    if (style.empty() || !pictures_.Choose(style, std::string(button.name), seated, choice))
      continue;
    if (const PromptPicture* picture = pictures_.Load(choice.style, choice.picture)) {
      // The button rectangles are in the game's own pixels, so DrawPicture scales them by s, and
      // the row length must be scaled to match.
      DrawPicture(out, width * s, button, s, *picture, choice.rotation);
      ++drawn;
    }
  }
  SwapRedAndBlue(out);
  if (hd) return true;
  if (style.empty()) {
    QOR_LOG_INFO("VN prompts: the game's {} atlas has its own pictures again", atlas->name);
  } else {
    const std::string keys = style == "keyboard" ? KeyList(seated) : "";
    QOR_LOG_INFO("VN prompts: {} of {} buttons in the game's {} atlas in the {} style{}{}{}", drawn,
                 atlas->buttons.size(), atlas->name, style, seated ? ", seated" : "",
                 keys.empty() ? "" : ":", keys);
  }
  return true;
}

std::string AtlasPatcher::Signature(const std::string& style, bool seated) {
  if (style.empty()) return "xbox360";
  std::lock_guard lock(mutex_);
  std::string signature = style;
  // Each button adds an entry, " -" if it has no choice. The seat itself is not written, so
  // sitting down changes the text only if it changes some button's picture or rotation.
  for (const Atlas& atlas : atlases_) {
    for (const AtlasButton& button : atlas.buttons) {
      Choice choice;
      signature += pictures_.Choose(style, std::string(button.name), seated, choice)
                       ? fmt::format(" {}/{}/{}", choice.style, choice.picture, choice.rotation)
                       : std::string(" -");
    }
  }
  return signature;
}

}  // namespace varnok
