/*
 * Joins the atlas patcher to the renderer and decides when the atlases must be drawn again. The
 * renderer calls `Patch` for its textures, while the pad read calls `HudGlyphsTick`, which
 * compares a signature of the prompts with the last one and asks for a repatch when they differ.
 * Both sides share one `AtlasPatcher`, built by whichever comes first.
 */
#include "varnok/input/hud/hud_glyphs.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "prismark/draw/notes/texture_patcher.h"
#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/input/hud/atlas_patch.h"
#include "varnok/input/look/fov_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kCheckInterval = 500ms;

AtlasPatcher& Patcher() {
  // Never destroyed, since the renderer's thread may outlive `main`.
  static AtlasPatcher& patcher = *new AtlasPatcher(KnownAtlases(), ExecutableDir() / "glyphs");
  return patcher;
}

bool Patch(uint32_t width, uint32_t height, const uint8_t* guest_data, std::vector<uint8_t>& out,
           bool again, uint32_t scale, const uint8_t* hd_pixels) {
  return Patcher().Patch(width, height, guest_data, out, again, scale, hd_pixels);
}

struct Tick {
  std::mutex mutex;
  std::string shown;
  bool was_seated = false;
  // Empty until the first tick, which therefore checks without waiting.
  std::optional<Clock::time_point> checked;
};

}  // namespace

void InstallHudGlyphs() { prismark::SetTexturePatcher(Patch); }

void HudGlyphsTick(bool seated) {
  static Tick& tick = *new Tick;
  // A tick that finds another one running gives up, so the pad read does not wait here.
  std::unique_lock lock(tick.mutex, std::try_to_lock);
  if (!lock) return;
  const Clock::time_point now = Clock::now();
  // A change of seat is checked at once; otherwise a tick 200 ms after the last check returns here
  // and one after 500 ms goes on.
  if (seated == tick.was_seated && tick.checked && now - *tick.checked < kCheckInterval) return;
  tick.was_seated = seated;
  tick.checked = now;
  g_seated = seated;
  const std::string style = StyleSet();
  std::string signature = Patcher().Signature(style, seated);
  if (signature == tick.shown) return;
  tick.shown = std::move(signature);
  QOR_LOG_INFO("VN prompts: the game's atlases drawn again in the {} style{}",
               style.empty() ? "xbox360" : style, seated ? ", seated" : "");
  prismark::RepatchTextures();
}

}  // namespace varnok
