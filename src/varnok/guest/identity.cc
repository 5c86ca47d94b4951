/*
 * Keeps the name and id that the game signs in with, the name under a mutex and the id as an
 * atomic.
 */
#include "varnok/guest/identity.h"

#include <atomic>
#include <mutex>

#include "qor/base/text.h"
#include "qor/kernel/abi/user.h"
#include "qor/logging/log.h"
#include "varnok/online/net/endpoint.h"

namespace varnok {
namespace {

constinit std::mutex g_name_mutex;
// Never destroyed: detached workers read it during exit.
std::string& g_name = *new std::string;
constinit std::atomic<uint32_t> g_id = 0;

}  // namespace

void SetPlayerIdentity(std::string_view name, uint32_t id) {
  name = qor::CutUtf8(name, qor::kernel::kUserNameSize - 1);
  QOR_LOG_INFO("VN LIVE: playing as {} (id {:08X})", name, id);
  std::lock_guard lock(g_name_mutex);
  g_name = name;
  g_id = id;
}

std::string PlayerName() {
  std::lock_guard lock(g_name_mutex);
  return g_name;
}

uint32_t PlayerId() { return g_id; }

uint32_t OnlinePlayerId() {
  const uint32_t id = g_id;
  const uint32_t last_number = LoopbackAddress().value_or(0) & 0xFF;
  // Sets copies on one machine apart: a loopback address ending in 3 turns id 0x100 into 0x102,
  // and one ending in 1 changes nothing. An id of 0 stays 0, the mark of no identity.
  return id != 0 && last_number != 0 ? id + last_number - 1 : id;
}

}  // namespace varnok
