/*
 * Reserves one range of addresses and opens it in 64 KB blocks as they are first asked for, with a
 * bit for each open block.
 */
#include "prismark/draw/memory/cpu_copy.h"

#include "qor/graphics/memory/page_bitmap.h"
#include "qor/memory/host_pages.h"

namespace prismark {

bool CpuCopy::Reserve() {
  base_ = static_cast<uint8_t*>(qor::memory::AllocFixed(nullptr, kSize));
  return exists();
}

bool CpuCopy::Commit(uint32_t address, uint32_t size) {
  const auto blocks = qor::graphics::PageRun::Covering(address, size, kBlockSizeLog2);
  for (uint32_t block = blocks.first_page; block < blocks.end_page(); ++block) {
    if (committed_[block]) continue;
    // A range of 0x20 bytes at 0x1FFF0 touches two blocks, 1 and 2, and opens both whole.
    if (!qor::memory::Protect(at(block << kBlockSizeLog2), size_t{1} << kBlockSizeLog2,
                              qor::memory::PageAccess::kReadWrite)) {
      Release();
      return false;
    }
    committed_.set(block);
  }
  return true;
}

void CpuCopy::Release() {
  if (exists()) qor::memory::DeallocFixed(base_, kSize);
  base_ = nullptr;
  // The bits must go with the addresses, or a later Reserve would take closed blocks for open.
  committed_.reset();
}

}  // namespace prismark
