#pragma once

#include <cstdint>
#include <vector>

namespace prismark {

// Appends to an RGBA8 picture its smaller levels, down to 1 x 1. Colours are weighted by their
// alpha, so that what is transparent does not bleed into the edges.
void AppendMipChain(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

}  // namespace prismark
