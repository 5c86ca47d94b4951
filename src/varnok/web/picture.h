#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnok {

bool IsPng(std::span<const uint8_t> file);

// A PNG or JPEG file as RGBA rows from the top down. Anything else, and a damaged file, gives no
// pixels and a size of 0. Any thread.
std::vector<uint8_t> DecodePicture(const uint8_t* data, uint64_t size, int& width, int& height);

}  // namespace varnok
