#include "varnok/web/picture.h"

#include <limits>
#include <string_view>

#include "qor/base/text.h"
#include "qor/ui/image_decode.h"

namespace varnok {
namespace {

// The eight bytes that open every PNG file.
constexpr std::string_view kPng = "\x89PNG\r\n\x1A\n";

bool IsJpeg(std::span<const uint8_t> file) { return qor::AsText(file).starts_with("\xFF\xD8"); }

}  // namespace

bool IsPng(std::span<const uint8_t> file) { return qor::AsText(file).starts_with(kPng); }

std::vector<uint8_t> DecodePicture(const uint8_t* data, uint64_t size, int& width, int& height) {
  width = height = 0;
  if (!data || size > std::numeric_limits<int32_t>::max()) return {};
  // Downloads must not reach the decoder's readers of other formats.
  if (!IsPng({data, size}) && !IsJpeg({data, size})) return {};
  return qor::ui::DecodeImageRGBA(data, size, width, height);
}

}  // namespace varnok
