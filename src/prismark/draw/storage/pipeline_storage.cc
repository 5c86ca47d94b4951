/*
 * Keeps a file of records that grows by appending. Opening it reads the sound records, collects
 * their keys and rewrites the file if its header or its end is bad. Later additions with a new key
 * are serialized into a pending buffer, which a flush appends. Additions before a successful open
 * or after a failed flush are ignored.
 */
#include "prismark/draw/storage/pipeline_storage.h"

#include <cstdio>

#include "qor/base/file.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

bool Append(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const auto file = qor::filesystem::OpenFile(path, "ab");
  // A short write may get no further than the C library's buffer, so only the flush shows whether
  // it went through.
  return file && std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1 &&
         std::fflush(file.get()) == 0;
}

}  // namespace

bool PipelineStorage::Open(const std::filesystem::path& path, storage::Records& records) {
  path_ = path;
  qor::CreateFolders(path.parent_path());
  const std::vector<uint8_t> file = qor::ReadFile(path).value_or(std::vector<uint8_t>());
  const size_t sound_bytes = storage::ReadRecords(file, records);
  for (const auto& record : records.shaders) shader_keys_.insert(record.key());
  for (const auto& record : records.translations) translation_keys_.insert(record.key());
  for (const auto& record : records.pipelines) pipeline_keys_.insert(record.key());
  // A missing or empty file has 0 sound bytes, which equals its size; the first test sends it to
  // Rewrite for a header.
  opened_ = (sound_bytes != 0 && sound_bytes == file.size()) || Rewrite(file, sound_bytes);
  return opened_;
}

bool PipelineStorage::Rewrite(std::span<const uint8_t> file, size_t sound_bytes) const {
  if (!file.empty()) {
    QOR_LOG_INFO(
        "[prismark] pipeline storage {}: {}", path_.string(),
        sound_bytes ? "a record cut short at the end, dropped" : "another version, started again");
  }
  qor::BinaryWriter out(std::endian::little);
  storage::WriteHeader(out);
  // The header was just written anew, so only the records behind the old one are copied.
  if (sound_bytes) out.Bytes(file.first(sound_bytes).subspan(storage::kHeaderSize));
  if (qor::WriteFileAtomic(path_, out.bytes())) return true;
  QOR_LOG_WARN("[prismark] pipeline storage: cannot write {}", path_.string());
  return false;
}

template <typename Record>
void PipelineStorage::Add(Keys& keys, const Record& record) {
  if (opened_ && keys.insert(record.key()).second) storage::WriteRecord(pending_, record);
}

void PipelineStorage::AddShader(uint8_t type, uint64_t hash, std::span<const uint32_t> dwords) {
  Add(shader_keys_, Shader{type, hash, {dwords.begin(), dwords.end()}});
}

void PipelineStorage::AddTranslation(uint8_t type, uint64_t hash, uint64_t modification) {
  Add(translation_keys_, Translation{type, hash, modification});
}

void PipelineStorage::AddPipeline(const PipelineRecord& record) { Add(pipeline_keys_, record); }

void PipelineStorage::Flush() {
  if (pending_.size() == 0) return;
  if (!Append(path_, pending_.bytes())) {
    QOR_LOG_WARN("[prismark] pipeline storage: cannot append to {}; not stored any more",
                 path_.string());
    // The failed append may have left part of a record, and a reader would lose its place there.
    opened_ = false;
  }
  pending_.Clear();
}

}  // namespace prismark
