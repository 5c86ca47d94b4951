// The HD texture pack: its index, and the data of each entry that the index finds.
#include "prismark/draw/hd/hd_pack.h"

#include <vector>

#include "qor/base/binary_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Where the pack's entries and their keys lie, as the format has them.
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 56;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = fuzz::Bytes(data, size);
  const auto pack = prismark::HdPack::Open(fuzz::ScratchFile("pack", bytes));
  if (!pack) return 0;
  std::vector<uint8_t> texels;
  for (size_t at = kHeaderSize; at + kEntrySize <= size; at += kEntrySize) {
    qor::BinaryReader key(bytes.subspan(at, 8), std::endian::little);
    const prismark::HdPack::Entry* entry = pack->Find(key.U64());
    if (!entry) continue;
    fuzz::Require(entry->levels >= 1 && entry->width >= 1 && entry->height >= 1);
    fuzz::Require(pack->Read(*entry, texels) && texels.size() == entry->size);
  }
  return 0;
}
