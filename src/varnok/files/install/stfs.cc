/*
 * Reads an Xbox 360 content package as a small file system. Open checks the first block, and the
 * constructor takes from it the title, the place of the file table and the layout of the hash
 * tables. ReadEntries then walks the file table and turns its records into entries with relative
 * paths. Block numbers count data blocks alone, so DataOffset and HashEntryOffset translate them
 * into file offsets that allow for the hash tables in between; the two must agree on that layout.
 */
#include "varnok/files/install/stfs.h"

#include <algorithm>
#include <array>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/base/text.h"

namespace varnok::install {
namespace {

using qor::LoadBE;
using qor::LoadLE;

constexpr std::array<std::string_view, 3> kMagics{"CON ", "LIVE", "PIRS"};

// Offsets in the header.
constexpr size_t kHeaderSize = 0x340;
constexpr size_t kTitle = 0x360;
constexpr size_t kBlockSeparation = 0x37B;
constexpr size_t kTableBlockCount = 0x37C;
constexpr size_t kTableFirstBlock = 0x37E;
constexpr size_t kDisplayName = 0x411;
// The name ends at 0x411 + 128 = 0x491, well inside the one block that Open reads as the header.
constexpr size_t kDisplayNameUnits = 64;

constexpr uint32_t kBlocksPerTable = 170;
constexpr uint32_t kBlocksPerGroup = kBlocksPerTable * kBlocksPerTable;
// 170 entries of 24 bytes take 4,080 bytes, so a table fits into one block. The link fills the
// last 3 bytes of an entry.
constexpr size_t kHashEntrySize = 24;
constexpr size_t kLinkInHashEntry = 21;

// A record of the file table, and the offsets in it.
constexpr size_t kRecordSize = 64;
constexpr size_t kLongestName = 40;
constexpr size_t kRecordFlags = 40;
constexpr size_t kRecordBlockCount = 41;
constexpr size_t kRecordFirstBlock = 47;
constexpr size_t kRecordParent = 50;
constexpr size_t kRecordFileSize = 52;
// The mask allows lengths up to 63, more than the 40 bytes before the flags, so IsPlainName checks
// the length as well.
constexpr uint8_t kNameLengthMask = 0x3F;
constexpr uint8_t kConsecutiveBit = 0x40;
constexpr uint8_t kFolderBit = 0x80;

// The longest path that the system opens.
constexpr size_t kLongestPath = 4096;

// The bytes 01 02 03 give 0x030201. Links in the hash tables have the opposite byte order; see
// NextBlock.
uint32_t LoadLE24(const uint8_t* bytes) { return LoadLE<uint16_t>(bytes) | bytes[2] << 16; }

std::string ReadDisplayName(std::span<const uint8_t> header) {
  std::string name;
  for (size_t i = 0; i < kDisplayNameUnits; ++i) {
    const uint16_t unit = LoadBE<uint16_t>(&header[kDisplayName + 2 * i]);
    if (unit == 0) break;
    name += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return name;
}

bool IsPlainName(std::string_view name) {
  // The explicit length keeps the zero byte in the set. Without separators, "." and "..", a name
  // cannot lead out of its folder.
  constexpr std::string_view kForbidden("/\\\0", 3);
  return !name.empty() && name.size() <= kLongestName && name != "." && name != ".." &&
         name.find_first_of(kForbidden) == name.npos;
}

std::optional<Stfs::Entry> ParseRecord(std::span<const uint8_t> record,
                                       std::span<const Stfs::Entry> earlier) {
  const uint8_t flags = record[kRecordFlags];
  const std::string_view name = qor::AsText(record.first(flags & kNameLengthMask));
  if (!IsPlainName(name)) return std::nullopt;
  const int parent = LoadBE<int16_t>(&record[kRecordParent]);
  // The parent is an index into the records read before this one, so folders cannot contain
  // themselves. A negative index, or one not read yet, puts the entry at the root.
  const bool has_parent = parent >= 0 && parent < std::ssize(earlier);
  if (has_parent && earlier[parent].path.native().size() >= kLongestPath) return std::nullopt;
  return Stfs::Entry{.path = has_parent ? earlier[parent].path / name : name,
                     .folder = (flags & kFolderBit) != 0,
                     .consecutive = (flags & kConsecutiveBit) != 0,
                     .block_count = LoadLE24(&record[kRecordBlockCount]),
                     .first_block = LoadLE24(&record[kRecordFirstBlock]),
                     .size = LoadBE<uint32_t>(&record[kRecordFileSize])};
}

}  // namespace

std::optional<Stfs> Stfs::Open(const std::filesystem::path& path, std::string& message) {
  std::optional<qor::InputFile> file = qor::InputFile::Open(path);
  if (!file) {
    message = "The file cannot be opened.";
    return std::nullopt;
  }
  std::array<uint8_t, kBlockSize> header;
  // A file shorter than one block is refused here, so the constructor can read its header fields
  // without checking their range.
  if (file->ReadAt(0, header) < header.size() ||
      std::ranges::count(kMagics, qor::AsText(header).substr(0, 4)) == 0) {
    message = "This is not an Xbox 360 package.";
    return std::nullopt;
  }
  return Stfs(std::move(*file), header);
}

Stfs::Stfs(qor::InputFile file, std::span<const uint8_t> header)
    : file_(std::move(file)),
      title_id_(LoadBE<uint32_t>(&header[kTitle])),
      table_block_count_(LoadLE<uint16_t>(&header[kTableBlockCount])),
      table_first_block_(LoadLE24(&header[kTableFirstBlock])),
      shift_(header[kBlockSeparation] & 1 ? 0 : 1),
      first_table_offset_(
          qor::AlignUp(uint64_t{LoadBE<uint32_t>(&header[kHeaderSize])}, uint64_t{kBlockSize})),
      display_name_(ReadDisplayName(header)) {}

std::vector<Stfs::Entry> Stfs::ReadEntries() const {
  std::vector<Entry> entries;
  std::optional<uint32_t> block = table_first_block_;
  // After a broken link `block` is empty, the size is 0 and the inner loop returns before `*block`
  // is used again. The count ends the walk even if the links form a circle.
  for (uint32_t i = 0; i < table_block_count_; ++i, block = NextBlock(*block)) {
    std::array<uint8_t, kBlockSize> table;
    const size_t size = block ? ReadBlock(*block, table) : 0;
    for (size_t at = 0; at < kBlockSize; at += kRecordSize) {
      // A zero first byte ends the list, but only if it was really read: a table cut off before
      // that point yields no entries at all.
      if (at < size && table[at] == 0) return entries;
      if (at + kRecordSize > size) return {};
      std::optional<Entry> entry = ParseRecord(std::span(table).subspan(at, kRecordSize), entries);
      if (!entry) return {};
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

size_t Stfs::ReadBlock(uint32_t block, std::span<uint8_t> buffer) const {
  return file_.ReadAt(DataOffset(block), buffer);
}

uint32_t Stfs::BlocksBeforeTable(uint32_t block) {
  // Block 0 gives 170, block 169 gives 1, and block 170 starts again at 170.
  return kBlocksPerTable - block % kBlocksPerTable;
}

std::optional<uint32_t> Stfs::NextBlock(uint32_t block) const {
  std::array<uint8_t, 3> link;
  if (file_.ReadAt(HashEntryOffset(block) + kLinkInHashEntry, link) < link.size()) {
    return std::nullopt;
  }
  return link[0] << 16 | link[1] << 8 | link[2];
}

uint64_t Stfs::DataOffset(uint32_t block) const {
  // Block 169 has one table before it. Block 170 has three: the first, its own, and an upper one
  // between them. With single tables it therefore lies 173 blocks after the first table's start,
  // with doubled ones 176.
  uint64_t tables_before = block / kBlocksPerTable + 1;
  if (block >= kBlocksPerTable) tables_before += 1;
  if (block >= kBlocksPerGroup) tables_before += block / kBlocksPerGroup + 1;
  return first_table_offset_ + (block + (tables_before << shift_)) * kBlockSize;
}

uint64_t Stfs::HashEntryOffset(uint32_t block) const {
  uint64_t table = 0;
  if (block >= kBlocksPerTable) {
    // A step is 170 data blocks and their table. For block 170 with single tables this gives 171 +
    // 1 = 172, the block just before its data at 173.
    const uint64_t step = kBlocksPerTable + (1 << shift_);
    const uint64_t upper_tables = block / kBlocksPerGroup + (block < kBlocksPerGroup ? 1 : 2);
    table = block / kBlocksPerTable * step + (upper_tables << shift_);
  }
  return first_table_offset_ + table * kBlockSize + block % kBlocksPerTable * kHashEntrySize;
}

}  // namespace varnok::install
