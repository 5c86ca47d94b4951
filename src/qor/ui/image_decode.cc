/*
 * Turns encoded picture bytes into RGBA pixels in steps that each return empty on failure, with
 * the size still 0 x 0: signature, header, then full decode.
 */
#include "qor/ui/image_decode.h"

#include <stb/stb_image.h>

#include <climits>
#include <memory>
#include <string_view>

#include "qor/base/text.h"

namespace qor::ui {
namespace {

constexpr int64_t kMaxPixels = int64_t{64} << 20;
constexpr int kChannels = 4;

// The decoder knows more formats, some of which have no signature and so accept almost any bytes.
bool IsPngOrJpeg(std::string_view bytes) {
  return bytes.starts_with("\x89PNG") || bytes.starts_with("\xFF\xD8");
}

}  // namespace

std::vector<uint8_t> DecodeImageRGBA(const uint8_t* bytes, size_t size, int& width, int& height) {
  width = height = 0;
  if (size > INT_MAX || !IsPngOrJpeg(AsText({bytes, size}))) return {};
  const int length = static_cast<int>(size);
  int w = 0;
  int h = 0;
  // Only the header is read here, so an oversized picture is refused before its pixels are
  // allocated. The product is 64-bit: 65536 x 65536 would overflow an int.
  if (!stbi_info_from_memory(bytes, length, &w, &h, nullptr) || int64_t{w} * h > kMaxPixels) {
    return {};
  }
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(bytes, length, &w, &h, nullptr, kChannels), stbi_image_free);
  if (!pixels) return {};
  width = w;
  height = h;
  return {pixels.get(), pixels.get() + size_t{kChannels} * w * h};
}

}  // namespace qor::ui
