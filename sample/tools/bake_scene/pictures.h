// The textures that do not depend on the island. TextureId says what each is for.
#pragma once

#include <optional>
#include <span>

#include "sample/scene_pack/scene_pack.h"
#include "sample/tools/texture/image.h"

namespace sample {

Image PaintGrain();
Image PaintClouds();
// From -1 to 1.
Image PaintWaves();
// The picture whose bytes are the two's complement of this one's signed values.
Image ToSignedBytes(const Image& image);
Image PaintCrosshair();
Image PaintHalo();
Image PaintLattice();
// The title's own button prompts, where the program looks for them: a grey key with the button's
// name in each rectangle of the prompts in `kMenuCommonButtons`, on nothing. Blue is in x and red
// in z, so that the words are alpha, red, green and blue from the top byte down, as the program
// reads prompt atlases. Empty when the bytes are no font.
std::optional<Image> PaintPrompts(std::span<const uint8_t> font_file);
// The HUD's 512 x 256 icon atlas, laid out as the program expects: the small and big flags of each
// team, the map's arrow, and nothing from column 396 on, where the program letters the flags. The
// words are as in the prompts.
Image PaintIcons();
// Red, green, blue, yellow, magenta and cyan in turn.
Image PaintSwatch(uint32_t number, uint32_t size);

// Empty when the bytes are no font.
std::optional<Image> PaintFont(std::span<const uint8_t> font_file,
                               std::span<float, kGlyphCount> advances);

}  // namespace sample
