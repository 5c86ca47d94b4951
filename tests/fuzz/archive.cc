// The game's resource archives, with every entry's bytes looked up.
#include "varnok/files/formats/archive.h"

#include <vector>

#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto archive = varnok::Archive::Parse(std::vector<uint8_t>(data, data + size));
  if (!archive) return 0;
  for (const varnok::Archive::Entry& entry : archive->entries()) {
    const auto bytes = archive->BytesOf(entry);
    // The result is dropped, since an entry's bytes need not be gzip data.
    if (bytes) varnok::Gunzip(*bytes);
    // Looks up a name known to be present, without requiring that this same entry comes back.
    archive->FindIgnoringCase(entry.name);
  }
  return 0;
}
