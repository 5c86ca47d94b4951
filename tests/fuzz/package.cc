// The console content package, read as the install reads it: the table, then every block of every
// file along its links.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/files/install/stfs.h"

namespace {

using varnok::install::Stfs;

// Bounds the walk, since a damaged link chain may go round in a circle.
constexpr uint32_t kMostBlocks = 4096;

void ReadFile(const Stfs& package, const Stfs::Entry& entry) {
  std::vector<uint8_t> block(Stfs::kBlockSize);
  uint32_t at = entry.first_block;
  for (uint32_t i = 0; i < entry.block_count && i < kMostBlocks; ++i) {
    package.ReadBlock(at, block);
    if (entry.consecutive) {
      ++at;
      continue;
    }
    const auto next = package.NextBlock(at);
    if (!next) return;
    at = *next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string message;
  const auto package = Stfs::Open(fuzz::ScratchFile("package", fuzz::Bytes(data, size)), message);
  if (!package) return 0;
  for (const Stfs::Entry& entry : package->ReadEntries()) {
    // Entries are promised to stay inside the folder that they are joined to.
    fuzz::Require(entry.path.is_relative());
    for (const auto& part : entry.path) fuzz::Require(part != ".." && part != ".");
    if (!entry.folder) ReadFile(*package, entry);
  }
  return 0;
}
