/*
 * Follows two guest pointers, from a fixed address to a manager and on to the local player's
 * record, and turns that record's team and squad into an Allegiance. Each step yields nothing when
 * the one before it did, so a broken chain ends in an empty result.
 */
#include "varnok/online/comms/state/local_player.h"

#include "qor/base/byte_order.h"
#include "qor/memory/guarded_copy.h"

namespace varnok::comms {
namespace {

using qor::be;
using qor::memory::GuardedRead;

constexpr uint32_t kPlayerManager = 0x82AF3AE4;
constexpr uint32_t kManagerLocalPlayer = 184;
constexpr uint32_t kPlayerType[] = {0x8200C960, 0x8200C94C};
constexpr uint32_t kLastTeam = 2;
constexpr uint32_t kNoSquad = 24;

struct GuestPlayer {
  be<uint32_t> type[2];
  uint8_t other[40];
  be<uint32_t> team;
  be<uint32_t> squad;
};

std::optional<uint32_t> ReadPointer(const uint8_t* base, uint32_t address) {
  const uint32_t pointer = GuardedRead<be<uint32_t>>(base, address).value_or(0);
  // A failed read became 0 above, so it ends at the lower bound like a null pointer.
  if (pointer % 4 != 0 || pointer < 0x00100000 || pointer > 0xFFEFFFFF) return std::nullopt;
  return pointer;
}

}  // namespace

std::optional<Allegiance> ReadAllegiance(uint8_t* base) {
  const auto manager = ReadPointer(base, kPlayerManager);
  const auto address = manager ? ReadPointer(base, *manager + kManagerLocalPlayer) : std::nullopt;
  const auto player = address ? GuardedRead<GuestPlayer>(base, *address) : std::nullopt;
  // A stale pointer may lead to other data, so both type words must match before team and squad
  // count.
  if (!player || player->type[0] != kPlayerType[0] || player->type[1] != kPlayerType[1] ||
      player->team > kLastTeam || player->squad > kNoSquad) {
    return std::nullopt;
  }
  // Guest squad 0 becomes 1 and 23 becomes 24, which frees 0 to stand for none.
  return Allegiance{static_cast<uint8_t>(player->team),
                    static_cast<uint8_t>(player->squad == kNoSquad ? 0 : player->squad + 1)};
}

}  // namespace varnok::comms
