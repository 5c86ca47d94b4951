/*
 * Keeps packet ranges that don't overlap in a map by start address, guarded by one mutex. Because
 * Note first erases what the new range overlaps, Find need only look at the last entry that starts
 * at or before the address.
 */
#include "prismark/capture/tracker/recorded_draws.h"

namespace prismark {

void RecordedDraws::Note(AddressRange packets, const BoundSurfaces& surfaces) {
  const std::lock_guard lock(mutex_);
  auto first = entries_.lower_bound(packets.start);
  // The entry before may reach into the range: one at 0x100 to 0x120 goes when 0x110 is noted.
  if (first != entries_.begin() && std::prev(first)->second.end > packets.start) --first;
  entries_.erase(first, entries_.lower_bound(packets.end));
  entries_[packets.start] = {packets.end, ++notes_, surfaces};

  order_.push_back(packets.start);
  if (order_.size() <= kCapacity) return;
  const auto oldest = entries_.find(order_.front());
  // Sequences start at 1, so note 65537 expires number 1.
  order_.pop_front();
  // A later note may have taken its place.
  if (oldest != entries_.end() && oldest->second.sequence == notes_ - kCapacity) {
    entries_.erase(oldest);
  }
}

std::optional<BoundSurfaces> RecordedDraws::Find(uint32_t address) const {
  const std::lock_guard lock(mutex_);
  const auto after = entries_.upper_bound(address);
  if (after == entries_.begin()) return std::nullopt;
  const Entry& entry = std::prev(after)->second;
  if (address >= entry.end) return std::nullopt;
  return entry.surfaces;
}

RecordedDraws::Size RecordedDraws::size() const {
  const std::lock_guard lock(mutex_);
  return {entries_.size(), notes_};
}

}  // namespace prismark
