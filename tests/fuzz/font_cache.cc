// The cache of the game's menu fonts, which a later start reads back.
#include "tests/fuzz/fuzz_input.h"
#include "varnok/kit/game_font/font_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnok::game_font;
  const auto font = DecodeCache(fuzz::Bytes(data, size));
  if (!font) return 0;
  fuzz::Require(font->width > 0 && font->height > 0 &&
                font->pixels.size() == static_cast<size_t>(font->width) * font->height);
  const auto again = DecodeCache(EncodeCache(*font));
  fuzz::Require(again && again->glyphs.size() == font->glyphs.size() &&
                again->kerning == font->kerning && again->pixels == font->pixels);
  return 0;
}
