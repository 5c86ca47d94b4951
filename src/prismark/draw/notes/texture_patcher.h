// Lets the port draw its own pictures into some of the game's 8_8_8_8 textures. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace prismark {

// Called on the renderer thread with a texture's base level as it lies in guest memory: after each
// load, and `again` after `RepatchTextures`. For the game's own picture the scale is 1 and there
// are no HD pixels; for the HD pack's it is 2 to 8, with the pixels as the pack stores them.
//
// True claims the texture. The picture is replaced when `out` then holds (width * scale) x
// (height * scale) pixels of 4 bytes, rows from the top, which are uploaded as they are.
using TexturePatcher = bool (*)(uint32_t width, uint32_t height, const uint8_t* guest_pixels,
                                std::vector<uint8_t>& out, bool again, uint32_t scale,
                                const uint8_t* hd_pixels);

// Null removes the patcher.
void SetTexturePatcher(TexturePatcher patcher);
TexturePatcher GetTexturePatcher();

// Has every claimed texture handed to the patcher again before the next draw.
void RepatchTextures();
uint32_t RepatchCount();

}  // namespace prismark
