/*
 * Keeps converted indexes and detects stale ones by counting guest writes. OnWrite raises a
 * counter for each 256 KiB block written, and an entry holds the sum over the blocks its indexes
 * touch. After Find fails, the order is Watch, read and convert the indexes, then Store with the
 * count that Watch returned.
 */
#include "qor/graphics/primitive/conversion_cache.h"

#include "qor/graphics/memory/page_bitmap.h"

namespace qor::graphics {

IndexConversionCache::IndexConversionCache(memory::Memory& memory)
    : memory_(memory),
      invalidation_callback_(memory.RegisterPhysicalMemoryInvalidationCallback(
          [](void* context, uint32_t start, uint32_t length, bool /*exact*/) {
            return static_cast<IndexConversionCache*>(context)->OnWrite(start, length);
          },
          this)) {}

IndexConversionCache::~IndexConversionCache() {
  memory_.UnregisterPhysicalMemoryInvalidationCallback(invalidation_callback_);
}

const ConvertedIndexes* IndexConversionCache::Find(const IndexConversionKey& key) const {
  const auto found = entries_.find(key);
  // An outdated entry stays in the map until Store replaces it or Clear drops it.
  if (found == entries_.end() || found->second.write_count != CountWrites(key)) return nullptr;
  return &found->second.converted;
}

uint32_t IndexConversionCache::Watch(const IndexConversionKey& key) {
  // Counted first: a write that lifts the watch again must not be part of the count.
  const uint32_t write_count = CountWrites(key);
  memory_.EnablePhysicalMemoryAccessCallbacks(key.address, key.size_bytes());
  return write_count;
}

void IndexConversionCache::Store(const IndexConversionKey& key, uint32_t write_count,
                                 const ConvertedIndexes& converted) {
  // If the guest wrote during the conversion, the stored count is already behind and Find rejects
  // the entry.
  entries_.insert_or_assign(key, Entry{write_count, converted});
}

// Everything in a written block is given up, so the whole block may go unwatched.
std::pair<uint32_t, uint32_t> IndexConversionCache::OnWrite(uint32_t start, uint32_t length) {
  // A write of 4 bytes at 0x3FFFE touches blocks 0 and 1, so both are counted and the result is
  // {0, 0x80000}.
  const PageRun blocks = PageRun::Covering(start, length, kBlockSizeLog2);
  for (uint32_t block = blocks.first_page; block < blocks.end_page(); ++block) {
    ++block_writes_[block];
  }
  return {blocks.first_page << kBlockSizeLog2, blocks.page_count << kBlockSizeLog2};
}

uint32_t IndexConversionCache::CountWrites(const IndexConversionKey& key) const {
  const PageRun blocks = PageRun::Covering(key.address, key.size_bytes(), kBlockSizeLog2);
  uint32_t writes = 0;
  for (uint32_t block = blocks.first_page; block < blocks.end_page(); ++block) {
    // Counters only go up, so writes to different blocks cannot cancel out in the sum, short of a
    // 32-bit wrap.
    writes += block_writes_[block];
  }
  return writes;
}

}  // namespace qor::graphics
