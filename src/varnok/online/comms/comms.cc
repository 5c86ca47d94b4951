/*
 * Starts the chat engine on a thread of its own when the first address arrives, and hands it what
 * it needs of the game as functions. Later addresses reach the running engine through the shared
 * joined address, which it reads in every step.
 */
#include "varnok/online/comms/comms.h"

#include <mutex>
#include <thread>

#include "qor/base/thread.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/identity.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/guest/options.h"
#include "varnok/online/comms/engine/engine.h"
#include "varnok/online/comms/engine/flags.h"
#include "varnok/online/text_filter/text_filter.h"

namespace varnok::comms {
namespace {

// The engine polls, so a datagram or text may wait about this long; a voice frame lasts 20 ms.
constexpr std::chrono::milliseconds kStepPause(5);

[[noreturn]] void RunEngine() {
  qor::thread::set_current_thread_name("Comms");
  QOR_LOG_INFO("VN comms: ready (voice {}, text chat {})", FLAGS_vn_voice_mode.Get(),
               FLAGS_vn_text_chat.Get() ? "on" : "off");
  // The volume goes in as a function, not a number, so that a changed flag counts from the next
  // step on.
  Engine engine({.in_match = InMatch,
                 .player_name = PlayerName,
                 .master_volume = [] { return FLAGS_vn_master_volume.Get(); },
                 .name_allowed = text_filter::NameAllowed,
                 .censor = text_filter::Censor});
  for (;;) {
    engine.Step();
    std::this_thread::sleep_for(kStepPause);
  }
}

// A dedicated server spends the once too, and never runs the engine.
void StartOnce() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (!FLAGS_server.Get()) std::thread(RunEngine).detach();
  });
}

}  // namespace

void NoteJoined(std::string address) {
  const bool joins = !address.empty();
  // Set before the thread starts, so that the engine's first step already finds it.
  SetJoinedAddress(std::move(address));
  if (joins) StartOnce();
}

}  // namespace varnok::comms
