#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::ui {

// Decodes a PNG or JPEG picture to RGBA bytes, top row first. Empty, with a size of 0 x 0, when the
// bytes are anything else, are damaged or describe more than 64 megapixels. Any thread.
std::vector<uint8_t> DecodeImageRGBA(const uint8_t* bytes, size_t size, int& width, int& height);

}  // namespace qor::ui
