#include "sample/title/base/archive.h"

namespace sample {
namespace {

constexpr uint8_t kMagic[] = {'P', 'l', 'B', 'K'};
constexpr uint32_t kHeaderSize = 8;
// Of the table of contents: a word that is not read, the names' size, the names, and the count.
constexpr uint32_t kNamesOffset = 8;
constexpr uint32_t kTableSizeWithoutNames = 12;
constexpr uint32_t kRecordBytes = 24;
// Fields of a record.
constexpr uint32_t kNameField = 4, kOffsetField = 12, kSizeField = 16;

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint32_t LittleEndian16(const uint8_t* bytes) { return bytes[0] | uint32_t{bytes[1]} << 8; }

bool IsGzip(const uint8_t* bytes) { return bytes[0] == 0x1F && bytes[1] == 0x8B; }

uint8_t* Allocate(uint32_t size) {
  return static_cast<uint8_t*>(kernel::RtlAllocateHeap(size > 0 ? size : 1));
}

// Moves `at` past a zero-terminated text; false when the bytes end first.
bool SkipText(const uint8_t* bytes, uint32_t size, uint32_t& at) {
  while (at < size && bytes[at] != 0) ++at;
  return at++ < size;
}

// Where the deflate stream of a gzip member begins, or 0 when its header is damaged.
uint32_t SkipGzipHeader(const uint8_t* bytes, uint32_t size) {
  constexpr uint32_t kFixedSize = 10;
  constexpr uint8_t kDeflate = 8, kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16;
  if (size < kFixedSize || !IsGzip(bytes) || bytes[2] != kDeflate) return 0;
  const uint8_t flags = bytes[3];
  uint32_t at = kFixedSize;
  if (flags & kExtra) {
    if (size - at < 2) return 0;
    at += 2 + LittleEndian16(bytes + at);
  }
  if ((flags & kName) && !SkipText(bytes, size, at)) return 0;
  if ((flags & kComment) && !SkipText(bytes, size, at)) return 0;
  if (flags & kHeaderCrc) at += 2;
  return at <= size ? at : 0;
}

// A deflate stream of stored blocks into `out`, which has room for as many bytes as the stream
// has. Each block begins on a byte, as the one before it ends on one. False for a compressed block
// and for a stream that is cut short.
bool UnpackStoredBlocks(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t& out_size) {
  constexpr uint32_t kBlockHeader = 5;
  out_size = 0;
  for (uint32_t at = 0;;) {
    if (size - at < kBlockHeader) return false;
    const uint8_t bits = in[at];
    const bool is_stored = (bits >> 1 & 3) == 0;
    const uint32_t length = LittleEndian16(in + at + 1);
    if (!is_stored || (length ^ LittleEndian16(in + at + 3)) != 0xFFFF) return false;
    at += kBlockHeader;
    if (size - at < length) return false;
    memcpy(out + out_size, in + at, length);
    out_size += length;
    at += length;
    if (bits & 1) return true;
  }
}

}  // namespace

Archive::Archive(const char* path) : file_(path) {
  if (!file_.is_open()) return;
  file_size_ = file_.size();
  if (!ReadTable()) {
    if (table_) kernel::RtlFreeHeap(table_);
    table_ = nullptr;
  }
}

Archive::~Archive() {
  if (table_) kernel::RtlFreeHeap(table_);
}

bool Archive::ReadTable() {
  uint8_t header[kHeaderSize];
  if (file_size_ < kHeaderSize || file_.ReadAt(0, header, kHeaderSize) != kHeaderSize ||
      memcmp(header, kMagic, sizeof kMagic) != 0) {
    return false;
  }
  const uint32_t packed_size = BigEndian32(header + 4);
  if (packed_size > file_size_ - kHeaderSize) return false;
  data_offset_ = kHeaderSize + packed_size;
  uint8_t data_start[2];
  if (file_.ReadAt(data_offset_, data_start, 2) == 2 && IsGzip(data_start)) return false;

  uint8_t* packed = Allocate(packed_size);
  table_ = Allocate(packed_size);
  const bool is_unpacked = [&] {
    if (file_.ReadAt(kHeaderSize, packed, packed_size) != packed_size) return false;
    const uint32_t stream = SkipGzipHeader(packed, packed_size);
    return stream != 0 &&
           UnpackStoredBlocks(packed + stream, packed_size - stream, table_, table_size_);
  }();
  kernel::RtlFreeHeap(packed);
  if (!is_unpacked || table_size_ < kTableSizeWithoutNames) return false;
  names_size_ = BigEndian32(table_ + 4);
  if (names_size_ > table_size_ - kTableSizeWithoutNames) return false;
  record_count_ = BigEndian32(table_ + kNamesOffset + names_size_);
  return record_count_ <= (table_size_ - kTableSizeWithoutNames - names_size_) / kRecordBytes;
}

bool Archive::Find(const char* name, Entry& entry) const {
  if (!is_open()) return false;
  const uint32_t length = strlen(name) + 1;
  const uint8_t* names = table_ + kNamesOffset;
  const uint8_t* records = names + names_size_ + 4;
  const uint32_t data_size = file_size_ - data_offset_;
  bool is_found = false;
  for (uint32_t i = 0; i < record_count_; ++i) {
    const uint8_t* record = records + i * kRecordBytes;
    const uint32_t name_at = BigEndian32(record + kNameField);
    if (name_at > names_size_ || names_size_ - name_at < length ||
        memcmp(names + name_at, name, length) != 0) {
      continue;
    }
    const uint32_t offset = BigEndian32(record + kOffsetField);
    const uint32_t size = BigEndian32(record + kSizeField);
    is_found = offset <= data_size && size <= data_size - offset;
    entry = {data_offset_ + offset, size};
  }
  return is_found;
}

uint32_t Archive::Read(const Entry& entry, uint32_t from, void* buffer, uint32_t length) {
  if (from > entry.size) return 0;
  const uint32_t left = entry.size - from;
  return file_.ReadAt(entry.offset + from, buffer, length < left ? length : left);
}

}  // namespace sample
