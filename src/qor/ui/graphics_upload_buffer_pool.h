#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qor::ui {

// Hands out ranges of a graphics API's upload pages and takes a page back once the GPU is past its
// last use. A usage index is the caller's count of frames or submissions and never decreases. One
// thread.
class GraphicsUploadBufferPool {
 public:
  static constexpr size_t kDefaultPageSize = size_t{2} << 20;

  virtual ~GraphicsUploadBufferPool() = default;

  // Call before submitting commands that read what was written.
  void FlushWrites();
  void Reclaim(uint64_t completed_index);
  // Frees every page; the GPU must be done with all of them.
  void ClearCache();

  size_t page_size() const { return page_size_; }
  size_t page_count() const { return full_.size() + free_.size() + (current_ ? 1 : 0); }

 protected:
  struct Page {
    virtual ~Page() = default;
    uint64_t last_use = 0;
  };
  struct Range {
    const Page* page;
    size_t offset;
    size_t size;
  };

  explicit GraphicsUploadBufferPool(size_t page_size) : page_size_(page_size) {}

  std::optional<Range> Take(uint64_t usage_index, size_t size, size_t alignment);
  std::optional<Range> TakePartial(uint64_t usage_index, size_t size, size_t alignment);

  // Null on failure.
  virtual std::unique_ptr<Page> CreatePage() = 0;
  virtual void FlushRange(const Range& range) = 0;

 private:
  size_t Room(size_t alignment) const;
  bool TurnPage();

  const size_t page_size_;
  std::unique_ptr<Page> current_;
  size_t used_ = 0;
  size_t flushed_ = 0;
  std::vector<std::unique_ptr<Page>> full_;  // Oldest first.
  std::vector<std::unique_ptr<Page>> free_;
};

}  // namespace qor::ui
