#include "sample/tools/executable/executable_writer.h"

#include <utility>

#include "qor/base/binary_writer.h"

namespace sample {
namespace {

constexpr uint32_t kTitleModule = 1;

// Where the records that the header points to lie in the file.
constexpr uint32_t kFileFormatOffset = 0x40;
constexpr uint32_t kExecutionInfoOffset = 0x50;
constexpr uint32_t kSecurityInfoOffset = 0x80;
constexpr uint32_t kSecurityInfoSize = 0x184;
constexpr uint32_t kImageOffset = 0x1000;

void WriteHeader(qor::BinaryWriter& file, const GuestImage& image) {
  const std::pair<uint32_t, uint32_t> optional_headers[] = {
      {0x000003FF, kFileFormatOffset},
      {0x00010100, image.entry_point},
      {0x00010201, image.base},
      {0x00040006, kExecutionInfoOffset},
  };
  file.Text("XEX2");
  file.U32(kTitleModule);
  file.U32(kImageOffset);
  file.U32(0);
  file.U32(kSecurityInfoOffset);
  file.U32(std::size(optional_headers));
  for (const auto& [key, value] : optional_headers) {
    file.U32(key);
    file.U32(value);
  }
}

}  // namespace

std::vector<uint8_t> WriteExecutable(const GuestImage& image) {
  qor::BinaryWriter file(std::endian::big);
  WriteHeader(file, image);
  file.Align(kImageOffset);
  // The file format is its own size, then zeros for "no encryption" and "no compression".
  file.Patch<uint32_t>(kFileFormatOffset, 8);
  file.Patch<uint32_t>(kExecutionInfoOffset + 12, image.title_id);
  file.Patch<uint32_t>(kSecurityInfoOffset, kSecurityInfoSize);
  file.Patch<uint32_t>(kSecurityInfoOffset + 4, image.bytes.size());
  file.Patch<uint32_t>(kSecurityInfoOffset + 0x110, image.base);
  file.Bytes(image.bytes);
  return file.Take();
}

}  // namespace sample
