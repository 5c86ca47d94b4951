#pragma once

#include <filesystem>
#include <span>
#include <unordered_set>

#include "prismark/draw/storage/storage_format.h"

namespace prismark {

// The file in which the renderer remembers its shaders, translations and pipelines for the next
// run. New records wait for `Flush`; what the file already holds is not added again, and the
// destructor writes nothing. One thread only.
class PipelineStorage {
 public:
  using Shader = storage::ShaderRecord;
  using Translation = storage::TranslationRecord;
  using PipelineRecord = storage::PipelineRecord;

  // Reads the file, or makes it, and cuts off what is damaged. False when it cannot be written.
  bool Open(const std::filesystem::path& path, storage::Records& records);

  void AddShader(uint8_t type, uint64_t hash, std::span<const uint32_t> dwords);
  void AddTranslation(uint8_t type, uint64_t hash, uint64_t modification);
  void AddPipeline(const PipelineRecord& record);

  // After a failure nothing more is stored.
  void Flush();

 private:
  using Keys = std::unordered_set<uint64_t>;

  bool Rewrite(std::span<const uint8_t> file, size_t sound_bytes) const;
  template <typename Record>
  void Add(Keys& keys, const Record& record);

  std::filesystem::path path_;
  bool opened_ = false;
  qor::BinaryWriter pending_{std::endian::little};
  Keys shader_keys_;
  Keys translation_keys_;
  Keys pipeline_keys_;
};

}  // namespace prismark
