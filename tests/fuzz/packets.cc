// The game's GPU command packets, scanned as the renderer's state tracker scans each call's. The
// input's words lie at the very end of physical memory, whose other pages hold zeros; the first
// byte picks the scan's options.
#include <sys/mman.h>

#include <cstring>

#include "prismark/capture/tracker/packet_scan.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr size_t kGuestSpace = size_t{1} << 32;
constexpr uint32_t kPhysicalEnd = 0xC0000000;
// The words of one call's packets, at most.
constexpr size_t kMostBytes = 1 << 16;

// The guest's address space, with nothing readable past physical memory.
uint8_t* GuestBase() {
  static uint8_t* const base = [] {
    auto* space = static_cast<uint8_t*>(mmap(nullptr, kGuestSpace, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    fuzz::Require(space != MAP_FAILED);
    mprotect(space + kPhysicalEnd, 1 << 24, PROT_NONE);
    return space;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMostBytes) return 0;
  const size_t words = (size - 1) / 4;
  if (words == 0) return 0;
  uint8_t* base = GuestBase();
  const prismark::AddressRange range{static_cast<uint32_t>(kPhysicalEnd - 4 * words), kPhysicalEnd};
  std::memcpy(base + range.start, data + 1, 4 * words);

  prismark::PacketScan scan;
  const prismark::ScanOptions options{.skip_constants = (data[0] & 1) != 0,
                                      .copy_microcode = (data[0] & 2) != 0,
                                      .on_indirect_draw = [](prismark::AddressRange) {}};
  prismark::ScanPackets(base, range, scan, options);
  for (const prismark::ShaderLoad& load : scan.shader_loads) {
    if (load.copy) fuzz::Require(*load.copy + load.word_count <= scan.microcode.size());
  }
  std::memset(base + range.start, 0, 4 * words);
  return 0;
}
