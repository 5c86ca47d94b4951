/*
 * Builds merged storage files in memory, each a header followed by records with distinct keys.
 * Every merge starts a MergedFile with the header it expects, adds the existing file's records if
 * that header matches, and then adds the new ones. The first record of a key wins, so existing
 * records stay, and a file with another header contributes nothing. The counts are added to and
 * not reset, so they sum up over several files.
 */
#include "varnok/files/shaders/storage_merge.h"

#include <xxhash.h>

#include <cstring>
#include <unordered_set>

#include "prismark/draw/storage/storage_format.h"
#include "qor/base/binary_writer.h"
#include "qor/base/text.h"
#include "qor/graphics/shader/storage_file.h"

namespace varnok {
namespace {

namespace ysh = qor::graphics::shader_storage_file;
using Bytes = std::span<const uint8_t>;
using qor::LoadLE;
using qor::graphics::xenos::ShaderType;

// Two tags of four letters and a 32-bit version.
constexpr size_t kDescriptionHeaderSize = 12;
constexpr uint32_t kDescriptionVersion = 0x26022620;
// A hash and what it is the hash of.
constexpr size_t kDescriptionSize = 72;

// In the renderer's storage. A pipeline's state is as large as the file's header says.
constexpr size_t kStateSizeAt = 8;
// The tag 'S', a type byte, the number of words at offset 2 and the hash at offset 6.
constexpr uint64_t kShaderHeadSize = 14;
constexpr uint64_t kTranslationSize = 18;
constexpr uint64_t kPipelineHeadSize = 33;

// A header, and records of which no two have one key.
class MergedFile {
 public:
  explicit MergedFile(Bytes header) : header_size_(header.size()) { out_.Bytes(header); }

  // A match also proves that the file is at least as long as the header, which the callers rely on
  // when they cut it off.
  bool HasSameHeader(Bytes file) const {
    return qor::AsText(file).starts_with(qor::AsText(out_.bytes()).substr(0, header_size_));
  }
  // False when it is there already.
  bool Add(uint64_t key, Bytes record) {
    const bool is_new = keys_.insert(key).second;
    if (is_new) out_.Bytes(record);
    return is_new;
  }
  std::vector<uint8_t> Take() { return out_.Take(); }

 private:
  size_t header_size_;
  qor::BinaryWriter out_{std::endian::little};
  std::unordered_set<uint64_t> keys_;
};

// Takes the header off the file, or makes one up for a file of records only.
std::vector<uint8_t> TakeDescriptionHeader(Bytes& file, std::string_view name) {
  qor::BinaryWriter header(std::endian::little);
  // Without the leading tag, 144 bytes are two bare records. Any other length is taken to begin
  // with a header, so the file must have at least 12 bytes, which MergePipelines checks.
  if (file.size() % kDescriptionSize == 0 && !qor::AsText(file).starts_with("YUPS")) {
    header.Text("YUPS");
    header.Text(qor::Contains(name, ".rov.") ? "DXRO" : "DXRT");
    header.U32(kDescriptionVersion);
  } else {
    header.Bytes(file.first(kDescriptionHeaderSize));
    file = file.subspan(kDescriptionHeaderSize);
  }
  return header.Take();
}

// Returns how many were new.
size_t AddDescriptions(Bytes records, MergedFile& merged) {
  size_t added = 0;
  // A tail shorter than a record is dropped.
  for (; records.size() >= kDescriptionSize; records = records.subspan(kDescriptionSize)) {
    const uint64_t hash = LoadLE<uint64_t>(records.data());
    // The first 8 bytes must be the hash of the other 64. A damaged record is skipped alone, since
    // the fixed size still leads to the next one.
    if (hash != XXH3_64bits(&records[sizeof hash], kDescriptionSize - sizeof hash)) continue;
    added += merged.Add(hash, records.first(kDescriptionSize));
  }
  return added;
}

// Up to the first that is unknown or cut short. They stay bytes, since the file may be of another
// version than the renderer's.
std::vector<Bytes> SplitRendererRecords(Bytes file) {
  // Computed in 64 bits, so that a huge state size cannot wrap to a small record. A state of 100
  // bytes makes records of 133.
  const uint64_t pipeline_size = kPipelineHeadSize + LoadLE<uint32_t>(&file[kStateSizeAt]);
  std::vector<Bytes> records;
  for (Bytes rest = file.subspan(prismark::storage::kHeaderSize); !rest.empty();) {
    // Larger than any rest, so an unknown tag or a cut shader head ends the loop below. Without a
    // known size there is no way to find the next record.
    uint64_t size = UINT64_MAX;
    if (rest[0] == 'P') size = pipeline_size;
    if (rest[0] == 'T') size = kTranslationSize;
    if (rest[0] == 'S' && rest.size() >= kShaderHeadSize) {
      size = kShaderHeadSize + uint64_t{4} * LoadLE<uint32_t>(&rest[2]);
    }
    if (size > rest.size()) break;
    records.push_back(rest.first(size));
    rest = rest.subspan(size);
  }
  return records;
}

bool AddRendererRecord(Bytes record, MergedFile& merged) {
  // Translations and pipelines are keyed by all their bytes, so only exact copies drop out. A
  // shader is keyed by its type and hash alone.
  if (record[0] != 'S') return merged.Add(XXH3_64bits(record.data(), record.size()), record);
  const prismark::storage::ShaderRecord shader{record[1], LoadLE<uint64_t>(&record[6])};
  return merged.Add(shader.key(), record);
}

std::vector<uint8_t> RendererRecordOf(const FoundShader& shader) {
  prismark::storage::ShaderRecord record{shader.line->pixel, shader.line->hash};
  record.dwords.resize(shader.line->dwords);
  // Fits exactly, because TakeShader cuts four bytes for each of the line's words.
  std::memcpy(record.dwords.data(), shader.ucode.data(), shader.ucode.size());
  qor::BinaryWriter out(std::endian::little);
  prismark::storage::WriteRecord(out, record);
  return out.Take();
}

}  // namespace

std::vector<uint8_t> MergeShaderStorage(Bytes existing, Bytes header,
                                        std::span<const FoundShader> shaders, MergeCounts& counts) {
  MergedFile merged(header);
  const auto add = [&](const ysh::Record& record) {
    return merged.Add(record.hash, ysh::Serialize(record));
  };
  if (merged.HasSameHeader(existing)) {
    for (const ysh::Record& record : ysh::Parse(existing).records) {
      counts.existing_shaders += add(record);
    }
  }
  for (const auto& [line, ucode] : shaders) {
    const ShaderType type = line->pixel ? ShaderType::kPixel : ShaderType::kVertex;
    // Adds 0 for a shader that the existing file already brought in.
    counts.new_shaders += add({type, line->hash, ucode});
  }
  return merged.Take();
}

std::optional<std::vector<uint8_t>> MergePipelines(Bytes existing, Bytes shipped,
                                                   std::string_view name, MergeCounts& counts) {
  if (shipped.size() < kDescriptionHeaderSize) return std::nullopt;
  // Moves `shipped` past its header, so that only records are left to add below.
  MergedFile merged(TakeDescriptionHeader(shipped, name));
  if (merged.HasSameHeader(existing)) {
    AddDescriptions(existing.subspan(kDescriptionHeaderSize), merged);
  }
  counts.descriptions += AddDescriptions(shipped, merged);
  return merged.Take();
}

std::optional<std::vector<uint8_t>> MergeRendererStorage(Bytes existing, Bytes shipped,
                                                         std::span<const FoundShader> shaders,
                                                         MergeCounts& counts) {
  using prismark::storage::kHeaderSize, prismark::storage::kMagic;
  if (shipped.size() < kHeaderSize || !qor::AsText(shipped).starts_with(kMagic)) {
    return std::nullopt;
  }
  // The shipped header decides: existing records under another one, perhaps with another state
  // size, are left out.
  MergedFile merged(shipped.first(kHeaderSize));
  if (merged.HasSameHeader(existing)) {
    for (const Bytes record : SplitRendererRecords(existing)) AddRendererRecord(record, merged);
  }
  for (const FoundShader& shader : shaders) {
    counts.shaders += AddRendererRecord(RendererRecordOf(shader), merged);
  }
  for (const Bytes record : SplitRendererRecords(shipped)) {
    if (record[0] == 'T') counts.translations += AddRendererRecord(record, merged);
    if (record[0] == 'P') counts.pipelines += AddRendererRecord(record, merged);
  }
  return merged.Take();
}

}  // namespace varnok
