/*
 * Lays files out as a package: a header, then runs of blocks, each run behind its table. Paths
 * become a flat list of records, and the record table and the files' contents are cut into blocks
 * that are linked by number. The blocks only view their bytes, so the record table can be filled
 * in after its own blocks are numbered, but neither it nor the files may move before the runs are
 * written.
 */
#include "sample/tools/formats/package_writer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>

#include "qor/base/binary_writer.h"

namespace sample {
namespace {

constexpr size_t kBlockSize = 4096;
// An entry takes 24 bytes, so 170 of them fill 4080 of a table block's 4096.
constexpr size_t kBlocksPerTable = 170;
constexpr size_t kRecordSize = 64;
constexpr size_t kHeaderSize = 0xAD0E;
constexpr uint32_t kEndOfChain = 0xFFFFFF;
constexpr int16_t kTopLevel = -1;
constexpr std::string_view kDisplayName = "Varnok sample title";

struct Record {
  std::string name;
  int16_t parent;
  // Null for a folder.
  const Bytes* bytes;
};

struct Block {
  std::span<const uint8_t> bytes;
  uint32_t next;
};

// A folder's record comes before those of its contents, which name it by index. "a/b" and "a/c"
// give a with parent -1, then b and c with parent 0. Folders are known by parent and name
// together, so equal names in different places stay apart.
std::vector<Record> ListRecords(const std::vector<NamedFile>& files) {
  std::vector<Record> records;
  std::map<std::pair<int16_t, std::string>, int16_t> folders;
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = name;
    int16_t parent = kTopLevel;
    for (const std::filesystem::path& folder : path.parent_path()) {
      const auto [known, is_new] = folders.try_emplace({parent, folder}, records.size());
      if (is_new) records.push_back({folder, parent, nullptr});
      parent = known->second;
    }
    records.push_back({path.filename(), parent, &bytes});
  }
  return records;
}

// Returns the first block.
uint32_t AddChain(std::span<const uint8_t> bytes, bool reversed, std::vector<Block>& blocks) {
  const size_t base = blocks.size(), count = qor::DivRoundUp(bytes.size(), kBlockSize);
  // The block number of the chain's i-th piece. With 5 blocks before it, a reversed chain of three
  // lies at 7, 6, 5 and starts at 7. Past the last piece comes the end mark, which is also the
  // first block of empty input.
  const auto place = [&](size_t i) -> uint32_t {
    return i >= count ? kEndOfChain : base + (reversed ? count - 1 - i : i);
  };
  blocks.resize(base + count);
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> rest = bytes.subspan(i * kBlockSize);
    blocks[place(i)] = {rest.first(std::min(rest.size(), kBlockSize)), place(i + 1)};
  }
  return place(0);
}

void WriteRecord(const Record& record, uint32_t first_block, bool consecutive, uint8_t* out) {
  const size_t size = record.bytes ? record.bytes->size() : 0;
  std::ranges::copy(record.name, out);
  // The two 24-bit numbers spill a zero into what follows them.
  qor::StoreLE<uint32_t>(out + 41, qor::DivRoundUp(size, kBlockSize));
  // The spilled zero lands on the parent's first byte, so the parent has to be stored after this.
  qor::StoreLE<uint32_t>(out + 47, first_block);
  // The length is in the low six bits, below the two flags: a consecutive file with a name of 5
  // bytes gives 5 + 64 = 69.
  out[40] = record.name.size() | consecutive << 6 | !record.bytes << 7;
  qor::StoreBE(out + 50, record.parent);
  qor::StoreBE<uint32_t>(out + 52, size);
}

void WriteHeader(const PackageOptions& options, uint16_t table_blocks, qor::BinaryWriter& out) {
  out.Text("LIVE");
  out.Zeros(kHeaderSize - out.size());
  out.Patch<uint32_t>(0x340, kHeaderSize);
  out.Patch(0x360, options.title_id);
  out.Patch<uint8_t>(0x37B, !options.doubled_tables);
  // Swapped so that the big-endian writer stores it with the low byte first.
  out.Patch(0x37C, qor::ByteSwap(table_blocks));
  for (size_t i = 0; i < kDisplayName.size(); ++i)
    out.Patch<uint16_t>(0x411 + 2 * i, kDisplayName[i]);
  out.Align(kBlockSize);
}

// The tables of tables that come before a run of blocks. A level of them appears, with its first
// table, only once the level below needs a second one.
size_t UpperTablesBefore(size_t run) {
  if (run == 0) return 0;
  // Run 1 has one such table before it, run 170 has two (the second of its level and the first of
  // the next), and run 340 has one again.
  return (run == 1) + (run % kBlocksPerTable == 0) + (run == kBlocksPerTable);
}

void WriteRun(std::span<const Block> blocks, size_t table_size, qor::BinaryWriter& out) {
  const size_t table = out.size();
  out.Zeros(table_size);
  for (size_t i = 0; i < blocks.size(); ++i) {
    out.Patch(table + 24 * i + 20, blocks[i].next);
    out.Bytes(blocks[i].bytes);
    out.Align(kBlockSize);
  }
}

}  // namespace

Bytes WritePackage(const std::vector<NamedFile>& files, const PackageOptions& options) {
  const std::vector<Record> records = ListRecords(files);
  Bytes table(records.size() * kRecordSize);
  std::vector<Block> blocks;
  AddChain(table, /*reversed=*/false, blocks);
  qor::BinaryWriter out(std::endian::big);
  // So far the blocks are those of the record table alone, which is the count the header needs;
  // the files' chains are added afterwards.
  WriteHeader(options, blocks.size(), out);

  for (size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    const uint32_t first = record.bytes ? AddChain(*record.bytes, options.scattered, blocks) : 0;
    WriteRecord(record, first, !options.scattered, &table[i * kRecordSize]);
  }
  const size_t table_size = options.doubled_tables ? 2 * kBlockSize : kBlockSize;
  for (size_t run = 0; run * kBlocksPerTable < blocks.size(); ++run) {
    const std::span<const Block> rest = std::span(blocks).subspan(run * kBlocksPerTable);
    out.Zeros(UpperTablesBefore(run) * table_size);
    WriteRun(rest.first(std::min(rest.size(), kBlocksPerTable)), table_size, out);
  }
  return out.Take();
}

}  // namespace sample
