#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qor::ui {

// Observers by falling priority, then by age. They may come and go while the list is walked: one
// that is removed is not visited again, and one that is added waits for the next walk.
template <typename T>
class ObserverList {
 public:
  void Add(T* observer, int priority = 0) {
    if (std::ranges::find(entries_, observer, &Entry::observer) != entries_.end()) return;
    entries_.push_back({observer, priority});
    OnChanged();
  }

  void Remove(const T* observer) {
    const auto found = std::ranges::find(entries_, observer, &Entry::observer);
    if (found == entries_.end()) return;
    found->observer = nullptr;
    OnChanged();
  }

  bool empty() const { return std::ranges::none_of(entries_, &Entry::observer); }

  template <typename Visitor>
  void ForEach(Visitor visit) {
    ++walks_;
    for (size_t i = 0, count = entries_.size(); i < count; ++i) {
      if (T* observer = entries_[i].observer) visit(*observer);
    }
    --walks_;
    if (untidy_) OnChanged();
  }

 private:
  struct Entry {
    T* observer;
    int priority;
  };

  void OnChanged() {
    untidy_ = walks_ > 0;
    if (untidy_) return;
    std::erase_if(entries_, [](const Entry& entry) { return !entry.observer; });
    std::ranges::stable_sort(entries_, std::ranges::greater(), &Entry::priority);
  }

  std::vector<Entry> entries_;
  int walks_ = 0;
  bool untidy_ = false;
};

}  // namespace qor::ui
