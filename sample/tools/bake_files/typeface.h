#pragma once

#include <stb/stb_truetype.h>

#include <filesystem>
#include <memory>

#include "sample/tools/formats/archive_writer.h"

namespace sample {

// A font file. Sizes are the height of a capital in texels.
class Typeface {
 public:
  struct Glyph {
    // White, with the coverage as its alpha.
    Image image;
    // From the pen on the baseline to the image's top left corner.
    int left = 0;
    int top = 0;
    float advance = 0;
  };

  // Null when the file is no font.
  static std::unique_ptr<Typeface> Load(const std::filesystem::path& path);

  // `squeeze` scales its width.
  Glyph Render(char code, float size, float squeeze = 1) const;
  float Kerning(char first, char second, float size) const;

 private:
  Bytes file_;
  stbtt_fontinfo font_;
  int capital_height_ = 0;
};

struct Typefaces {
  const Typeface& headline;
  const Typeface& text;
};

}  // namespace sample
