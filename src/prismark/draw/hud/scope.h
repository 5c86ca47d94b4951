// The draws that the renderer's scope picture needs to know: the game's mask and its reticle.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "prismark/draw/hud/hud_geometry.h"
#include "prismark/gfx/context.h"

namespace prismark {

struct ScopeWatch {
  enum class Research : uint8_t { kOff, kNotScoped, kScoped, kAfterPresent };

  // Look out for the mask's draw.
  bool mask = false;
  // Where the scope picture lies on the host target; the reticle is cut to it unless it is empty.
  gfx::Rect lens;
  // Log the draws, until 400 have been counted.
  Research research = Research::kOff;
  uint32_t research_draws = 0;
};

struct ShaderPair {
  uint64_t vertex = 0;
  uint64_t pixel = 0;  // As a pattern, 0 is any.

  bool operator==(const ShaderPair&) const = default;
};

// "vertex[:pixel],..." in hexadecimal.
std::vector<ShaderPair> ParseShaderPairs(std::string_view text);

// PMX_SCOPE_MASK adds pairs.
bool IsScopeMask(const ShaderPair& shaders);

// The shaders that draw the reticle draw small sprites too.
bool DrawsSprites(const ShaderPair& shaders);
bool IsReticleSized(const Extent& clip);
gfx::Rect CutToLens(const gfx::Rect& scissor, const gfx::Rect& lens);

}  // namespace prismark
