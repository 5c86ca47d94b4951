// With the flag `server`, these hooks start the game as a dedicated server and shorten its patience
// with silent players.
#include <algorithm>

#include "qor/ppc/guest_memory.h"
#include "qor/ppc/hook.h"
#include "varnok/app/info/mode.h"

QOR_DEFINE_DOUBLE(vn_server_ingame_timeout, 30, "VARNOK",
                  "Dedicated server: seconds a player in the match may send nothing before the "
                  "server drops them");
QOR_DEFINE_DOUBLE(vn_server_loading_timeout, 180, "VARNOK",
                  "Dedicated server: seconds a player loading the level may send nothing before "
                  "the server drops them");

namespace {

using qor::ppc::GuestField;
using qor::ppc::GuestObject;

constexpr GuestField<uint8_t> kSocketMode{176};
constexpr uint8_t kVoiceAndDataProtocol = 0x60;
constexpr GuestField<float> kHostLoadingTimeout{556};
constexpr GuestField<float> kHostInMatchTimeout{560};
constexpr GuestField<uint8_t> kServerLoggedByte{30};

// Never raises the game's own value.
void LowerTimeout(const GuestObject& host, GuestField<float> field, double seconds, double least) {
  constexpr double kTwoDays = 172800;
  const auto wanted = static_cast<float>(qor::cvar::Bounded(seconds, least, kTwoDays));
  if (wanted < host.Get(field)) host.Set(field, wanted);
}

}  // namespace

// The game's choice between client and dedicated server.
QOR_HOOK(sub_82396C48) {
  if (FLAGS_server.Get()) {
    QOR_LOG_INFO("VN SERVER starting as a dedicated server");
    ctx.r4.u64 = 1;
  }
  __imp__sub_82396C48(ctx, base);
}

// Opens the game's socket.
QOR_HOOK(sub_82609EB8) {
  if (FLAGS_server.Get()) {
    const GuestObject socket(base, ctx.r3.u32);
    socket.Set(kSocketMode, socket.Get(kSocketMode) | kVoiceAndDataProtocol);
    QOR_LOG_INFO("VN SERVER game socket {:08X}: VDP", socket.address());
  }
  __imp__sub_82609EB8(ctx, base);
}

// Sets the network host up with the game's own time-outs.
QOR_HOOK(sub_823BD870) {
  const GuestObject host(base, ctx.r3.u32), server(base, ctx.r4.u32);
  __imp__sub_823BD870(ctx, base);
  if (!host || !FLAGS_server.Get()) return;
  const float own_in_match = host.Get(kHostInMatchTimeout),
              own_loading = host.Get(kHostLoadingTimeout);
  LowerTimeout(host, kHostInMatchTimeout, FLAGS_vn_server_ingame_timeout.Get(), /*least=*/5);
  LowerTimeout(host, kHostLoadingTimeout, FLAGS_vn_server_loading_timeout.Get(), /*least=*/10);
  QOR_LOG_INFO(
      "VN SERVER network host {:08X} (the server's byte +30: {}): a silent player dropped after "
      "{:.0f} s in the match, {:.0f} s loading (the game's own {:.0f} and {:.0f})",
      host.address(), server ? server.Get(kServerLoggedByte) : 0, host.Get(kHostInMatchTimeout),
      host.Get(kHostLoadingTimeout), own_in_match, own_loading);
}
