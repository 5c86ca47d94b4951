#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory_resource>
#include <unordered_map>
#include <utility>

#include "qor/graphics/primitive/index_conversion.h"
#include "qor/memory/memory.h"

namespace qor::graphics {

struct ConvertedIndexes {
  IndexConversionPlan plan;
  // The backend's name for the copy, when the plan needs one.
  uint64_t handle = 0;
};

// The index conversions of the current frame, each good until the guest writes near its indexes.
// For the backend's thread; writing threads only count their writes, so nothing is locked.
class IndexConversionCache {
 public:
  explicit IndexConversionCache(memory::Memory& memory);
  IndexConversionCache(const IndexConversionCache&) = delete;
  IndexConversionCache& operator=(const IndexConversionCache&) = delete;
  ~IndexConversionCache();

  // Null when there is none or it is out of date.
  const ConvertedIndexes* Find(const IndexConversionKey& key) const;
  // Begins to watch the indexes, before they are read. The result goes to Store.
  uint32_t Watch(const IndexConversionKey& key);
  void Store(const IndexConversionKey& key, uint32_t write_count,
             const ConvertedIndexes& converted);
  void Clear() { entries_.clear(); }

 private:
  static constexpr uint32_t kBlockSizeLog2 = 18;

  struct Entry {
    uint32_t write_count;
    ConvertedIndexes converted;
  };
  struct KeyHash {
    size_t operator()(const IndexConversionKey& key) const noexcept {
      return uint64_t{key.count} << 32 | key.address;
    }
  };

  std::pair<uint32_t, uint32_t> OnWrite(uint32_t start, uint32_t length);
  uint32_t CountWrites(const IndexConversionKey& key) const;

  memory::Memory& memory_;
  std::array<std::atomic<uint32_t>, (xenos::kPhysicalMemorySize >> kBlockSizeLog2)> block_writes_{};
  // Keeps the nodes of cleared entries for the next frame.
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::unordered_map<IndexConversionKey, Entry, KeyHash> entries_{&pool_};
  void* invalidation_callback_;
};

}  // namespace qor::graphics
