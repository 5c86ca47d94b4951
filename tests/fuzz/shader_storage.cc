// The file of guest shaders that the plug-in appends to and the program writes whole.
#include <algorithm>
#include <vector>

#include "qor/graphics/shader/storage_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::graphics::shader_storage_file;
  const auto file = fuzz::Bytes(data, size);
  const Contents contents = Parse(file);
  fuzz::Require(contents.intact_size <= std::max(size, kHeader.size()));
  for (const Record& record : contents.records) {
    fuzz::Require(record.ucode.size() % 4 == 0 && record.ucode.data() >= file.data() &&
                  record.ucode.data() + record.ucode.size() <= file.data() + file.size());
    // A record written again reads back the same.
    std::vector<uint8_t> again(kHeader.begin(), kHeader.end());
    const std::vector<uint8_t> bytes = Serialize(record);
    again.insert(again.end(), bytes.begin(), bytes.end());
    const Contents reread = Parse(again);
    fuzz::Require(reread.records.size() == 1 && reread.records[0].hash == record.hash &&
                  reread.records[0].type == record.type &&
                  std::ranges::equal(reread.records[0].ucode, record.ucode));
  }
  return 0;
}
