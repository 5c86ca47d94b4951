#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "qor/system/kernel_object.h"

namespace qor::system {

// The guest's handles and counted references to kernel objects. Any thread.
class ObjectTable {
 public:
  uint32_t Add(std::shared_ptr<KernelObject> object);
  // Null when the handle is not open.
  std::shared_ptr<KernelObject> Lookup(uint32_t handle) const;
  bool Close(uint32_t handle);

  // A reference keeps the object alive on its own. One object always gives the same number, which
  // the guest treats as a pointer but never follows.
  std::optional<uint32_t> AddReference(uint32_t handle);
  std::shared_ptr<KernelObject> LookupReference(uint32_t reference) const;
  bool ReleaseReference(uint32_t reference);

  void CancelAllIo();

 private:
  struct Entry {
    std::shared_ptr<KernelObject> object;
    bool open = true;
    uint32_t references = 0;
  };

  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, Entry> entries_;
  uint32_t last_handle_ = 0x80000000;
};

}  // namespace qor::system
