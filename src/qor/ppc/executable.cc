/*
 * Reads the big-endian header of an executable and returns its addresses, its identifiers and a
 * view of its image. The file must be plain, which is settled before anything else is read. Header
 * fields are then collected without single checks and judged together, and only afterwards is the
 * image taken and the whole file hashed. The image points into the caller's bytes, which must
 * outlive the result.
 */
#include "qor/ppc/executable.h"

#include <fmt/core.h>
#include <xxhash.h>

#include "qor/base/binary_reader.h"

namespace qor::ppc {
namespace {

constexpr uint64_t kImageOffsetField = 8;
constexpr uint64_t kSecurityInfoField = 16;
constexpr uint64_t kHeaderCountField = 20;

// Within the security information.
constexpr uint64_t kImageSizeField = 4;
constexpr uint64_t kLoadAddressField = 0x110;

// Keys of optional headers. The values of the first two are offsets of records in the file.
constexpr uint32_t kFileFormatKey = 0x000003FF;
constexpr uint32_t kExecutionInfoKey = 0x00040006;
constexpr uint32_t kEntryPointKey = 0x00010100;
constexpr uint32_t kImageBaseKey = 0x00010201;

// Offsets are 64 bits wide so that adding one to a 32-bit offset from the file cannot wrap.
constexpr uint64_t kEncryptionField = 4;
constexpr uint64_t kCompressionField = 6;
constexpr uint64_t kTitleIdField = 12;

// Scans from the first entry on every call, so lookups may come in any order and the first match
// wins. Testing the reader as well stops a damaged count from running on.
std::optional<uint32_t> FindOptionalHeader(BinaryReader& reader, uint32_t key) {
  reader.Seek(kHeaderCountField);
  for (uint32_t left = reader.U32(); left > 0 && reader.ok(); --left) {
    const uint32_t found = reader.U32();
    const uint32_t value = reader.U32();
    if (found == key) return value;
  }
  return std::nullopt;
}

bool IsPlain(BinaryReader& reader) {
  const std::optional<uint32_t> format = FindOptionalHeader(reader, kFileFormatKey);
  // A file without a format record counts as plain.
  return !format || (reader.At<uint16_t>(*format + kEncryptionField) == 0 &&
                     reader.At<uint16_t>(*format + kCompressionField) == 0);
}

}  // namespace

std::optional<Executable> ParseExecutable(std::span<const uint8_t> file, std::string& error) {
  const auto fail = [&](std::string reason) {
    error = std::move(reason);
    return std::nullopt;
  };
  BinaryReader reader(file, std::endian::big);
  if (reader.Text(4) != "XEX2") return fail("the file is not an XEX2 executable");
  if (!IsPlain(reader)) return fail("the executable is encrypted or compressed");

  Executable executable;
  const uint32_t image_offset = reader.At<uint32_t>(kImageOffsetField);
  const uint32_t security_info = reader.At<uint32_t>(kSecurityInfoField);
  const uint32_t image_size = reader.At<uint32_t>(security_info + kImageSizeField);
  const std::optional<uint32_t> image_base = FindOptionalHeader(reader, kImageBaseKey);
  executable.image_base =
      image_base ? *image_base : reader.At<uint32_t>(security_info + kLoadAddressField);
  executable.entry_point = FindOptionalHeader(reader, kEntryPointKey).value_or(0);
  if (const std::optional<uint32_t> info = FindOptionalHeader(reader, kExecutionInfoKey)) {
    executable.title_id = reader.At<uint32_t>(*info + kTitleIdField);
  }
  // The offset test also keeps the subtraction in the last error message from wrapping.
  if (!reader.ok() || image_offset > file.size() ||
      uint64_t{executable.image_base} + image_size > UINT32_MAX) {
    return fail("the executable's header is damaged or cut");
  }
  // One unsigned comparison covers both sides: with base 0x82000000, an entry of 0x81FFFFFF wraps
  // to 0xFFFFFFFF. An image of size 0 is refused too.
  if (executable.entry_point - executable.image_base >= image_size) {
    return fail(fmt::format("the entry point {:08X} is outside the image", executable.entry_point));
  }

  executable.image = reader.BytesAt(image_offset, image_size);
  if (!reader.ok()) {
    return fail(fmt::format("the executable is cut at guest address {:08X}",
                            executable.image_base + (file.size() - image_offset)));
  }
  executable.file_hash = XXH3_64bits(file.data(), file.size());
  return executable;
}

}  // namespace qor::ppc
