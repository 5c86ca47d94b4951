#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace varnok::menu {

// Holds one record of each type that is asked for, made on first use. One thread only.
class StateStore {
 public:
  template <typename Record>
  Record& Get() {
    static const size_t slot = next_slot_++;
    if (slot >= records_.size() || !records_[slot]) {
      std::shared_ptr<void> record = std::make_shared<Record>();
      if (slot >= records_.size()) records_.resize(slot + 1);
      records_[slot] = std::move(record);
    }
    return *static_cast<Record*>(records_[slot].get());
  }

 private:
  static inline size_t next_slot_ = 0;

  std::vector<std::shared_ptr<void>> records_;
};

}  // namespace varnok::menu
