// Paces and counts the game's frames.
#include "qor/ppc/hook.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/bindings.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/frame_timing.h"
#include "varnok/input/input.h"

namespace varnok {
namespace {

void SwitchGamePacing(uint8_t* base, const PacingBindings& game) {
  const bool is_unlocked = FLAGS_vn_unlock_fps.Get();
  StoreGuest(base, game.vertical_sync, !is_unlocked);
  if (is_unlocked) StoreGuest(base, game.remembered_cap, 0);
}

}  // namespace

// The game presents from one thread.
QOR_DEFINE_IMPORT(VdSwap) {
  if (!FLAGS_server.Get()) {
    if (g_game_bindings) SwitchGamePacing(base, g_game_bindings->pacing);
    static constinit FrameLimiter limiter;
    limiter.Wait(FLAGS_vn_max_fps.Get());
  }
  const auto start = qor::Clock::now();
  QOR_RUNTIME_IMPORT(VdSwap)(ctx, base);
  NotePresent(qor::Clock::now() - start);
  LookFrame();
}

}  // namespace varnok
