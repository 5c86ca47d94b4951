/*
 * Maps guest handles to kernel objects and counts the references taken through them. An entry
 * lives while its handle is open or its count is above 0, so Close and ReleaseReference each erase
 * it only when the other side is finished. One mutex guards the table, but CancelIo is called
 * after it is let go, on shared pointers taken under it.
 */
#include "qor/system/object_table.h"

#include <vector>

namespace qor::system {
namespace {

// Handles are multiples of four, so none is the guest's "invalid" of all ones.
constexpr uint32_t kHandleStep = 4;

// A reference is its handle with a mark, so that neither passes for the other.
constexpr uint32_t kReferenceMark = 2;

}  // namespace

uint32_t ObjectTable::Add(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(mutex_);
  // The first handle is 0x80000004. After 0xFFFFFFFC the sum wraps to 0, which is skipped, as are
  // handles still in the table.
  do {
    last_handle_ += kHandleStep;
  } while (last_handle_ == 0 || entries_.contains(last_handle_));
  entries_[last_handle_].object = std::move(object);
  return last_handle_;
}

std::shared_ptr<KernelObject> ObjectTable::Lookup(uint32_t handle) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(handle);
  return entry != entries_.end() && entry->second.open ? entry->second.object : nullptr;
}

bool ObjectTable::Close(uint32_t handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard lock(mutex_);
    const auto entry = entries_.find(handle);
    if (entry == entries_.end() || !entry->second.open) return false;
    object = entry->second.object;
    entry->second.open = false;
    // With references left, the closed entry stays, which also keeps its number from being given
    // out again.
    if (entry->second.references == 0) entries_.erase(entry);
  }
  object->CancelIo();
  return true;
}

std::optional<uint32_t> ObjectTable::AddReference(uint32_t handle) {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(handle);
  if (entry == entries_.end() || !entry->second.open) return std::nullopt;
  ++entry->second.references;
  // Handle 0x80000004 gives reference 0x80000006, and the same XOR turns it back.
  return handle ^ kReferenceMark;
}

std::shared_ptr<KernelObject> ObjectTable::LookupReference(uint32_t reference) const {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(reference ^ kReferenceMark);
  // Whether the handle is open does not matter here: a counted reference outlasts Close.
  return entry != entries_.end() && entry->second.references > 0 ? entry->second.object : nullptr;
}

bool ObjectTable::ReleaseReference(uint32_t reference) {
  // Declared first, so that an object's destructor never runs under the lock.
  std::shared_ptr<KernelObject> object;
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(reference ^ kReferenceMark);
  if (entry == entries_.end() || entry->second.references == 0) return false;
  object = entry->second.object;
  if (--entry->second.references == 0 && !entry->second.open) entries_.erase(entry);
  return true;
}

void ObjectTable::CancelAllIo() {
  std::vector<std::shared_ptr<KernelObject>> objects;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, entry] : entries_) objects.push_back(entry.object);
  }
  for (const auto& object : objects) object->CancelIo();
}

}  // namespace qor::system
