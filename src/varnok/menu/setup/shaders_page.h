// The rules of the shaders page, apart from its drawing. UI thread only.
#pragma once

#include <optional>
#include <string>

#include "varnok/menu/core/game_link.h"

namespace varnok::menu {

class GameMenu;
struct ShaderPageState;

// How long the page waits for the native renderer to begin its storage work.
inline constexpr double kRendererWaitSeconds = 60;

// The progress as the page takes it: finished without a source, and all zero while the renderer
// is waited for.
GameLink::ShaderProgress ReadShaderProgress(GameMenu& menu, ShaderPageState& page, double now);

enum class ShaderPageEnd {
  // The work is over: the version is stored as prepared.
  kPreparedNow,
  // It goes on behind the menus, which note its end.
  kBehindMenus,
};

// Empty while the page is to stay.
std::optional<ShaderPageEnd> ShaderPageEnds(const GameMenu& menu,
                                            const GameLink::ShaderProgress& progress);
// Stores what the end means, and goes where the page leads.
void EndShaderPage(GameMenu& menu, ShaderPageEnd end, uint32_t done, double now);

// "about 3 minutes left", or empty while there is no estimate yet.
std::string TimeLeftText(uint32_t queued, uint32_t done, int seen_done, double seconds_seen);

// The renderer's pipeline compile threads for the full-CPU switch: all of them, at least 4.
std::string FullCpuThreads(unsigned hardware_threads);

}  // namespace varnok::menu
