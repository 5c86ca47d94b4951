/*
 * Recognises draws by the hashes of their vertex and pixel shaders, and cuts a scissor rectangle
 * to the lens. The mask's pairs are gathered once, on the first IsScopeMask call, from
 * PMX_SCOPE_MASK and the built-in list. The sprite test is an exact match on one pair, and the
 * size test is separate from it, because the same shaders draw small sprites too.
 */
#include "prismark/draw/hud/scope.h"

#include <algorithm>

#include "prismark/draw/switches.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr ShaderPair kMaskShaders[] = {{0x962547C8BB566F8B, 0x8DD620FF8D8BB8FA},
                                       {0x962547C8BB566F8B, 0x589877255C25EA63}};
constexpr ShaderPair kSpriteShaders{0xBCFA50F3EA22BAE7, 0x90AC5F14E9463FB2};

std::vector<ShaderPair> MaskPairs() {
  const std::optional<std::string> more = qor::GetNonEmptyEnv("PMX_SCOPE_MASK");
  std::vector<ShaderPair> pairs = ParseShaderPairs(more.value_or(""));
  pairs.insert(pairs.end(), std::begin(kMaskShaders), std::end(kMaskShaders));
  if (more) {
    QOR_LOG_INFO("[prismark] scope: {} mask shader pairs with PMX_SCOPE_MASK's", pairs.size());
  }
  return pairs;
}

// The end is worked out in 64 bits before `start` moves, since `length` counts from the old start.
// A span at 100 of length 50 against a lens at 120 of length 100 ends at 150 and becomes 120 with
// length 30. Spans that do not meet get length 0, not a wrapped one.
void CutAxis(int32_t& start, uint32_t& length, int32_t lens_start, uint32_t lens_length) {
  const int64_t end = std::min(int64_t{start} + length, int64_t{lens_start} + lens_length);
  start = std::max(start, lens_start);
  length = std::max<int64_t>(end - start, 0);
}

}  // namespace

std::vector<ShaderPair> ParseShaderPairs(std::string_view text) {
  std::vector<ShaderPair> pairs;
  for (const std::string_view entry : qor::Split(text, ',')) {
    const std::vector<std::string_view> hashes = qor::Split(entry, ':');
    const ShaderPair pair{LeadingHex(hashes[0]), hashes.size() > 1 ? LeadingHex(hashes[1]) : 0};
    // An entry whose vertex hash comes out as 0 is dropped, because only the pixel hash may stand
    // for any.
    if (pair.vertex != 0) pairs.push_back(pair);
  }
  return pairs;
}

bool IsScopeMask(const ShaderPair& shaders) {
  // Never destroyed: the renderer thread may still draw while the process exits.
  static const auto& pairs = *new std::vector(MaskPairs());
  return std::ranges::any_of(pairs, [&shaders](const ShaderPair& pair) {
    return pair.vertex == shaders.vertex && (pair.pixel == 0 || pair.pixel == shaders.pixel);
  });
}

bool DrawsSprites(const ShaderPair& shaders) { return shaders == kSpriteShaders; }

bool IsReticleSized(const Extent& clip) { return clip.width() >= 0.5 || clip.height() >= 0.5; }

gfx::Rect CutToLens(const gfx::Rect& scissor, const gfx::Rect& lens) {
  gfx::Rect cut = scissor;
  CutAxis(cut.x, cut.width, lens.x, lens.width);
  CutAxis(cut.y, cut.height, lens.y, lens.height);
  return cut;
}

}  // namespace prismark
