#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "prismark/capture/tracker/packet_scan.h"
#include "prismark/device/guest_surface.h"

namespace prismark {

// The surfaces that were bound when the game recorded each draw of its command buffers, by the
// physical addresses of the draw's packets. Any thread.
class RecordedDraws {
 public:
  static constexpr size_t kCapacity = 65536;

  struct Size {
    uint64_t entries = 0;
    uint64_t notes = 0;
  };

  // Forgets the draws that `packets` overlap, and the one noted kCapacity notes ago.
  void Note(AddressRange packets, const BoundSurfaces& surfaces);
  std::optional<BoundSurfaces> Find(uint32_t address) const;
  Size size() const;

 private:
  struct Entry {
    uint32_t end;
    uint64_t sequence;
    BoundSurfaces surfaces;
  };

  mutable std::mutex mutex_;
  std::map<uint32_t, Entry> entries_;
  // Where the latest notes start, oldest first.
  std::deque<uint32_t> order_;
  uint64_t notes_ = 0;
};

}  // namespace prismark
