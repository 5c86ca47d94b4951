/*
 * Opens the game's PlBK archives and finds entries in them. A file holds a gzipped table and then
 * the data, which may be gzipped too; Archive::Parse unpacks both into memory, and ReadTable
 * builds the list of entries with an index by name. Lookups return views into that data, valid
 * only while the archive lives, whereas the ReadPlbk functions return copies. Damaged input and a
 * lack of memory both end as an empty result or false.
 */
#include "varnok/files/formats/archive.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "qor/base/binary_reader.h"
#include "qor/base/file.h"
#include "qor/base/path_case.h"
#include "qor/base/text.h"

namespace varnok {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr std::string_view kGzipMagic = "\x1F\x8B";
// An archive's offsets have 32 bits.
constexpr uint64_t kLargestData = uint64_t{1} << 32;
// zlib counts the bytes of one call in 32 bits, so larger buffers are handed over in pieces.
constexpr uint64_t kLargestStep = 1 << 30;

// What follows the member's header; empty when that is damaged.
Bytes DeflateStreamOf(Bytes member) {
  // A gzip member has 10 bytes of fixed header and 8 of trailer at the least.
  constexpr size_t kSmallestMember = 18, kFixedHeader = 10;
  constexpr uint8_t kDeflate = 8, kHasCheck = 2, kHasExtra = 4, kHasName = 8, kHasComment = 16;
  qor::BinaryReader reader(member, std::endian::little);
  if (member.size() < kSmallestMember || reader.Text(2) != kGzipMagic || reader.U8() != kDeflate)
    return {};
  const uint8_t flags = reader.U8();
  reader.Seek(kFixedHeader);
  // The optional fields have no positions of their own: each starts where the one before ends, so
  // they must be passed in this order.
  if (flags & kHasExtra) reader.Skip(reader.U16());
  if (flags & kHasName) reader.CString();
  if (flags & kHasComment) reader.CString();
  if (flags & kHasCheck) reader.Skip(2);
  // The trailer is still attached; inflate stops by itself at the end of the stream.
  return reader.Bytes(reader.remaining());
}

// The capacity that follows `now` once inflate has filled it. It doubles, from a first step, and
// ends at the stated size when the doubling would pass it: an honest trailer so costs no excess,
// and a false one never more than twice what inflate really produces.
uint64_t NextCapacity(uint64_t now, uint64_t stated) {
  constexpr uint64_t kFirstStep = 64 << 10;
  const uint64_t doubled = std::max(now * 2, kFirstStep);
  // With 100000 stated, the capacity goes from 0 to 65536 and then to 100000 instead of 131072.
  const uint64_t next = stated > now && stated <= doubled ? stated : doubled;
  // The one byte above the limit lets Inflate tell data that is too large from data that just
  // fits.
  return std::min(next, kLargestData + 1);
}

// `stated` is the trailer's size word: a hint to the growth, never an allocation.
std::optional<std::vector<uint8_t>> Inflate(Bytes input, uint64_t stated) {
  // Negative window bits mean a bare deflate stream, as the gzip header has already been removed.
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  // Ends the stream on each way out, also when growing the output throws.
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, inflateEnd);
  std::vector<uint8_t> output;
  int result = Z_OK;
  while (result == Z_OK && stream.total_out <= kLargestData) {
    if (stream.total_out == output.size()) output.resize(NextCapacity(output.size(), stated));
    // Set anew from the totals in each round, because resize may have moved the output. When input
    // runs out before the stream's end, inflate makes no progress and returns an error, which ends
    // the loop.
    stream.next_in = const_cast<uint8_t*>(input.data()) + stream.total_in;
    stream.avail_in = std::min(input.size() - stream.total_in, kLargestStep);
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = std::min(output.size() - stream.total_out, kLargestStep);
    result = inflate(&stream, Z_NO_FLUSH);
  }
  if (result != Z_STREAM_END || stream.total_out > kLargestData) return std::nullopt;
  output.resize(stream.total_out);
  output.shrink_to_fit();
  return output;
}

}  // namespace

std::optional<std::vector<uint8_t>> Gunzip(Bytes member) try {
  const Bytes stream = DeflateStreamOf(member);
  if (stream.empty()) return std::nullopt;
  // The last four bytes state the unpacked size. They exist, since a stream that is not empty
  // comes from a member of at least 18 bytes.
  return Inflate(stream, qor::LoadLE<uint32_t>(member.last(4).data()));
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

std::optional<Archive> Archive::Parse(std::vector<uint8_t> file) {
  qor::BinaryReader reader(file, std::endian::big);
  if (reader.Text(4) != "PlBK") return std::nullopt;
  const auto table = Gunzip(reader.Bytes(reader.U32()));
  Archive archive;
  if (!table || !archive.ReadTable(*table)) return std::nullopt;

  const Bytes data = reader.Bytes(reader.remaining());
  // Nothing in the header tells whether the data is packed, so its first two bytes decide.
  if (qor::AsText(data).starts_with(kGzipMagic)) {
    auto inflated = Gunzip(data);
    if (!inflated) return std::nullopt;
    archive.data_ = std::move(*inflated);
  } else {
    // Dropping the front keeps the data in the file's own buffer, without a second large
    // allocation. Offsets then count from 0, as they do in unpacked data. The reader and `data`
    // look into that buffer and must not be used after this.
    file.erase(file.begin(), file.end() - data.size());
    archive.data_ = std::move(file);
  }
  return archive;
}

bool Archive::ReadTable(Bytes table) {
  struct Record {
    qor::be<uint32_t> unused_0, name, unused_1, offset, size, unused_2;
  };
  qor::BinaryReader reader(table, std::endian::big);
  reader.Skip(4);
  const std::string_view names = reader.Text(reader.U32());
  const Bytes records = reader.Bytes(reader.U32() * sizeof(Record));
  for (size_t at = 0; at < records.size(); at += sizeof(Record)) {
    const auto record = qor::LoadLE<Record>(&records[at]);
    // A record whose name lies outside the names is passed over without failing the archive.
    if (record.name >= names.size()) continue;
    const std::string_view name = names.substr(record.name);
    // Names end with a zero byte; without one the name runs to the end of the names.
    Entry entry{std::string(name.substr(0, name.find('\0'))), record.offset, record.size};
    // The new entry's index is the list's size before it grows. A name that comes again replaces
    // the earlier entry in its place, so the indices already given out stay right.
    const auto [place, is_new] = index_.try_emplace(entry.name, entries_.size());
    (is_new ? entries_.emplace_back() : entries_[place->second]) = std::move(entry);
  }
  return reader.ok();
}

std::optional<Bytes> Archive::BytesOf(const Entry& entry) const {
  // Ranges are checked here and not while parsing, so a bad one costs only its own entry.
  if (!qor::RangeFits(entry.offset, entry.size, data_.size())) return std::nullopt;
  return Bytes(data_).subspan(entry.offset, entry.size);
}

std::optional<Bytes> Archive::Find(const std::string& name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? std::nullopt : BytesOf(entries_[found->second]);
}

// Goes through the whole list, as the index knows only exact names. The first match in the table's
// order decides, even if its range is bad.
std::optional<std::span<const uint8_t>> Archive::FindIgnoringCase(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (qor::EqualsIgnoreCase(entry.name, name)) return BytesOf(entry);
  }
  return std::nullopt;
}

std::filesystem::path GameDataPath(const std::filesystem::path& game_dir,
                                   const std::filesystem::path& relative) {
  return qor::JoinIgnoringCase(qor::JoinIgnoringCase(game_dir, "dist/xenon"), relative);
}

// The handler also covers reading the file and building the table, which Gunzip's own does not.
std::optional<Archive> LoadArchive(const std::filesystem::path& path) try {
  auto file = qor::ReadFile(path);
  return file ? Archive::Parse(std::move(*file)) : std::nullopt;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

bool ReadPlbkEntries(const std::filesystem::path& path, std::span<const std::string> names,
                     std::vector<std::vector<uint8_t>>& out) try {
  out.clear();
  const std::optional<Archive> archive = LoadArchive(path);
  if (!archive) return false;
  out.reserve(names.size());
  for (const std::string& name : names) {
    // All or nothing: one missing name discards the entries already copied.
    const std::optional<Bytes> bytes = archive->Find(name);
    if (!bytes) {
      out.clear();
      return false;
    }
    out.emplace_back(bytes->begin(), bytes->end());
  }
  return true;
} catch (const std::bad_alloc&) {
  out.clear();
  return false;
}

bool ReadPlbkEntry(const std::filesystem::path& path, const std::string& name,
                   std::vector<uint8_t>& out) {
  // Goes through a list of its own, so `out` keeps its old content on failure.
  std::vector<std::vector<uint8_t>> entries;
  if (!ReadPlbkEntries(path, {&name, 1}, entries)) return false;
  out = std::move(entries.front());
  return true;
}

}  // namespace varnok
