/*
 * Keeps the button rectangles of the game's UI atlases as constant tables and hands them out as
 * spans. `Atlases` gives just the built-in five, while `KnownAtlases` gives those followed by the
 * ones in the bindings. `AtlasPatcher` uses the addresses of these entries as map keys, so the
 * storage must stay put once handed out.
 */
#include "varnok/input/hud/atlas_table.h"

#include <array>
#include <vector>

#include "varnok/guest/bindings.h"

namespace varnok {
namespace {

constexpr AtlasButton kPopups[] = {
    {"a", 0, 90, 26, 26},
    {"b", 0, 64, 26, 26},
    {"y", 26, 64, 26, 26},
};

constexpr AtlasButton kInGameMenu[] = {
    {"a", 106, 0, 26, 26}, {"b", 106, 26, 26, 26}, {"y", 88, 60, 26, 26},
    {"rs", 76, 0, 30, 30}, {"ls", 0, 88, 30, 30},
};

constexpr AtlasButton kHudRoot[] = {
    {"start", 344, 178, 24, 22},    {"back", 292, 261, 24, 22},
    {"y", 371, 28, 26, 26},         {"a", 374, 0, 26, 26},
    {"x", 318, 180, 26, 26},        {"b", 120, 340, 26, 26},
    {"dpad_up", 212, 182, 30, 30},  {"dpad_down", 264, 118, 30, 30},
    {"dpad_left", 64, 294, 30, 30}, {"dpad_right", 203, 214, 30, 30},
    {"lt", 324, 102, 28, 30},       {"lb", 90, 340, 30, 24},
    {"rt", 343, 28, 28, 30},        {"rb", 201, 275, 30, 24},
    {"ls_click", 141, 264, 30, 30}, {"rs_click", 262, 150, 30, 30},
    {"ls_lr", 0, 312, 30, 30},      {"ls_ud", 242, 180, 30, 30},
    {"rs_lr", 313, 0, 30, 30},      {"rs_ud", 301, 72, 30, 30},
    {"rs", 94, 294, 30, 30},        {"ls", 30, 312, 30, 30},
};

// The icon atlas has an empty button list, so a loop over its buttons does nothing.
constexpr std::array kAtlases{
    Atlas{"menu_common", 256, 128, 0x1099BEF8DCBBF9FB, kMenuCommonButtons},
    Atlas{"popups", 128, 128, 0x25ACE164CCA0161B, kPopups},
    Atlas{"igm_mp_cq", 512, 256, 0x733675E0481EB2C5, kInGameMenu},
    Atlas{"hud_root_cq", 512, 512, 0x2E9696CC53BF9110, kHudRoot},
    Atlas{kIconAtlasName, 512, 256, 0x189F8B5D47F80C8F, {}},
};

}  // namespace

std::span<const Atlas> Atlases() { return kAtlases; }

std::span<const Atlas> KnownAtlases() {
  // Built once, at the first call: `g_game_bindings` must be set by then, since bindings set later
  // add nothing. The vector must not change afterwards, or the spans already handed out would
  // dangle.
  static const std::vector<Atlas> atlases = [] {
    std::vector<Atlas> all(kAtlases.begin(), kAtlases.end());
    if (g_game_bindings) {
      const std::span<const Atlas> own = g_game_bindings->hud.prompt_atlases;
      all.insert(all.end(), own.begin(), own.end());
    }
    return all;
  }();
  return atlases;
}

}  // namespace varnok
