// The textures of the game's archives, decoded to pictures.
#include "varnok/files/formats/texture.h"

#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto resource = fuzz::Bytes(data, size);
  const auto header = varnok::TextureResource::Parse(resource);
  // Decoding is tried even when the header was turned away, so it has to refuse such input by
  // itself.
  const auto picture = varnok::DecodeXenonTexture(resource);
  if (picture) {
    // Comes first, because the checks below read through the header.
    fuzz::Require(header.has_value());
    fuzz::Require(picture->width == static_cast<int>(header->width) &&
                  picture->height == static_cast<int>(header->height));
    fuzz::Require(picture->pixels.size() == size_t{4} * header->width * header->height);
  }
  return 0;
}
