#pragma once

#include <bitset>
#include <cstdint>

#include "qor/graphics/guest/xenos.h"

namespace prismark {

// Host address space as large as guest physical memory, which takes memory only where it is used.
class CpuCopy {
 public:
  CpuCopy() = default;
  CpuCopy(const CpuCopy&) = delete;
  CpuCopy& operator=(const CpuCopy&) = delete;
  ~CpuCopy() { Release(); }

  bool Reserve();
  // Makes a range accessible. A failure releases the whole copy.
  bool Commit(uint32_t address, uint32_t size);

  bool exists() const { return base_ != nullptr; }
  uint8_t* at(uint32_t address) const { return base_ + address; }
  uint64_t committed_bytes() const { return committed_.count() << kBlockSizeLog2; }

 private:
  static constexpr uint32_t kSize = qor::graphics::xenos::kPhysicalMemorySize;
  static constexpr uint32_t kBlockSizeLog2 = 16;

  void Release();

  uint8_t* base_ = nullptr;
  std::bitset<(kSize >> kBlockSizeLog2)> committed_;
};

}  // namespace prismark
