/*
 * Brings the cache's storage files up to date with the shipped shader list and pipeline files.
 * PrepareShaders hashes those into a key and stops when the marker already holds it. Otherwise it
 * finds the listed shaders in the game's files and merges them and the pipelines into what the
 * cache has. The marker is written last, and only when no shader failed and the shader and
 * renderer files were written, so an incomplete run is repeated next time.
 */
#include "varnok/files/shaders/shader_prep.h"

#include <xxhash.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/graphics/shader/storage_file.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/files/shaders/storage_merge.h"
#include "varnok/files/stopwatch.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
namespace ysh = qor::graphics::shader_storage_file;

struct ShippedFile {
  fs::path name;
  std::vector<uint8_t> bytes;
};

struct CacheFiles {
  explicit CacheFiles(const fs::path& cache_dir)
      : shareable(ysh::GetFolder(cache_dir)), pipelines(PipelineStorageFile(cache_dir)) {}

  // Has to stay above `shaders` and `marker`: members are initialised in the order of their
  // declaration, and those two are built from it.
  fs::path shareable;
  fs::path shaders = shareable / ysh::GetFileName(kTitleId);
  fs::path marker = shareable / "varnok-prepared.txt";
  fs::path pipelines;
};

// A file that cannot be read counts as empty, so a merge simply starts without old records.
std::vector<uint8_t> BytesOf(const fs::path& path) {
  return qor::ReadFile(path).value_or(std::vector<uint8_t>());
}

bool WriteStorage(const fs::path& path, std::span<const uint8_t> bytes) {
  qor::CreateFolders(path.parent_path());
  if (qor::WriteFileAtomic(path, bytes)) return true;
  QOR_LOG_WARN("VN shaders: could not write {}", path.native());
  return false;
}

std::vector<ShippedFile> ReadShippedPipelines(const fs::path& shipped_dir) {
  std::vector<ShippedFile> files;
  for (const fs::path& path : qor::ListFolder(shipped_dir)) {
    if (path.extension() == ".ypso" || path.extension() == ".pmx") {
      files.push_back({path.filename(), BytesOf(path)});
    }
  }
  return files;
}

std::string PreparationKey(std::span<const uint8_t> list, std::span<const ShippedFile> shipped) {
  uint64_t key = XXH3_64bits(list.data(), list.size());
  for (const auto& [name, bytes] : shipped) {
    // XOR makes the key independent of the order in which the folder lists its files.
    key ^= XXH3_64bits(bytes.data(), bytes.size()) + name.native().size();
  }
  return fmt::format("{:016x}", key);
}

bool IsPrepared(const CacheFiles& cache, std::string_view key) {
  // The key is the marker's first line. Both storage files must exist as well, so deleting either
  // one brings on a new preparation. A missing marker reads as empty text, which equals no key.
  const std::string marker = qor::ReadTextFile(cache.marker).value_or("");
  return marker.substr(0, marker.find('\n')) == key && qor::IsFile(cache.shaders) &&
         qor::IsFile(cache.pipelines);
}

bool StoreShaders(const CacheFiles& cache, const ShaderList& list,
                  std::span<const FoundShader> shaders, MergeCounts& counts) {
  std::span<const uint8_t> header = ysh::kHeader;
  // A header of another length is passed over in favour of the built-in one, since readers expect
  // that size.
  if (list.header.size() == header.size()) header = list.header;
  return WriteStorage(cache.shaders,
                      MergeShaderStorage(BytesOf(cache.shaders), header, shaders, counts));
}

void StoreDescriptions(const CacheFiles& cache, const ShippedFile& file, MergeCounts& counts) {
  const fs::path copy = cache.shareable / file.name;
  if (const auto merged = MergePipelines(BytesOf(copy), file.bytes, file.name.native(), counts)) {
    // Nothing depends on these copies.
    std::ignore = qor::WriteFileAtomic(copy, *merged);
  }
}

bool StorePipelines(const CacheFiles& cache, const ShippedFile& file,
                    std::span<const FoundShader> shaders, MergeCounts& counts) {
  const auto merged = MergeRendererStorage(BytesOf(cache.pipelines), file.bytes, shaders, counts);
  // A shipped file of another format counts as done; otherwise it would hold back the marker on
  // every start. Each file is merged into the result of the one before, which is read back from
  // disk.
  return !merged || WriteStorage(cache.pipelines, *merged);
}

}  // namespace

void PrepareShaders(const fs::path& shipped_dir, const fs::path& game_dir,
                    const fs::path& cache_dir, const LoadedImage& image) {
  const Stopwatch stopwatch;
  const fs::path list_path = shipped_dir / "varnok-shaders.list";
  const std::vector<uint8_t> list_file = BytesOf(list_path);
  if (list_file.empty()) {
    QOR_LOG_INFO("VN shaders: no shader list at {}", list_path.native());
    return;
  }
  const std::vector<ShippedFile> shipped = ReadShippedPipelines(shipped_dir);
  const std::string key = PreparationKey(list_file, shipped);
  const CacheFiles cache(cache_dir);
  if (IsPrepared(cache, key)) {
    QOR_LOG_INFO("VN shaders: prepared already (list {})", key);
    return;
  }

  // Has to outlive `shaders`, whose entries point to its lines.
  const ShaderList list = ShaderList::Parse(qor::AsText(list_file));
  const std::vector<FoundShader> shaders = FindShaders(list, image, game_dir);
  // Malformed lines plus those not found: 2 malformed, 100 listed and 97 found make 5. A line
  // yields one shader at most, so this does not wrap.
  const size_t failed = list.malformed_lines + list.lines.size() - shaders.size();
  MergeCounts counts;
  if (!StoreShaders(cache, list, shaders, counts)) return;
  bool all_written = true;
  for (const ShippedFile& file : shipped) {
    if (file.name.extension() == ".ypso") {
      StoreDescriptions(cache, file, counts);
    } else {
      // Unlike a short-circuiting test, this still merges the remaining files after one has
      // failed.
      all_written &= StorePipelines(cache, file, shaders, counts);
    }
  }
  if (all_written && failed == 0) WriteStorage(cache.marker, qor::AsBytes(key + '\n'));
  QOR_LOG_INFO(
      "VN shaders: prepared {} shaders from the game files ({} already there, {} failed) and {} "
      "pipeline descriptions in {} ms; Prismark: {} shaders, {} translations and {} pipelines "
      "added",
      counts.new_shaders, counts.existing_shaders, failed, counts.descriptions,
      stopwatch.milliseconds(), counts.shaders, counts.translations, counts.pipelines);
}

}  // namespace varnok
