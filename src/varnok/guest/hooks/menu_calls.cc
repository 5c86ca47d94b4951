#include "varnok/guest/hooks/menu_calls.h"

#include "qor/base/text.h"
#include "qor/kernel/guest_access.h"
#include "qor/ppc/guest_call.h"
#include "qor/ppc/hook.h"
#include "varnok/guest/bindings.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/input/input.h"

namespace varnok {
namespace {

// The texts lie on the guest's stack, and a server's name comes from outside.
constexpr size_t kLongestCall = 1024;

uint32_t PushText(qor::ppc::GuestCallScope& scope, std::string_view text) {
  const uint32_t size = text.size() + 1;
  const qor::kernel::Ptr<char> copy(scope.ReserveStack(size));
  StoreText(copy, size, text);
  return copy.address();
}

const char* TextOrNull(const uint8_t* base, uint32_t address) {
  return address ? reinterpret_cast<const char*>(base + address) : nullptr;
}

}  // namespace

void RunMenuCall(PPCContext& ctx, uint8_t* base, std::string_view call) {
  if (!g_game_bindings || call.size() > kLongestCall) {
    QOR_LOG_WARN("VN menu driver: the game cannot be given {:.80}", call);
    return;
  }
  QOR_LOG_DEBUG("VN menu driver: {}", call);
  const MenuBindings& game = g_game_bindings->menu;
  qor::ppc::GuestCallScope scope(ctx, base);
  const bool is_command = qor::ConsumePrefix(call, kCommandPrefix);
  if (!is_command && !qor::ConsumePrefix(call, "method:")) {
    scope.Call(game.call_path, PushText(scope, call));
    return;
  }
  const std::string_view first = call.substr(0, call.find('|'));
  const std::string_view second = call.substr(std::min(first.size() + 1, call.size()));
  scope.Call(is_command ? game.send_command : game.call_method, PushText(scope, first),
             PushText(scope, second));
}

// The game's handler of what its Flash menus send: a command in r3 and its argument in r4. Its
// address and registers are the game's own, so it needs no bindings.
QOR_HOOK(sub_826B6628) {
  SpawnMouseCommand(TextOrNull(base, ctx.r3.u32), TextOrNull(base, ctx.r4.u32));
  __imp__sub_826B6628(ctx, base);
}

}  // namespace varnok
