// Opening a title's storage files, and preparing all that they hold before the game draws.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <tuple>

#include "qor/base/thread.h"
#include "qor/graphics/command/shader_storage_progress.h"
#include "qor/graphics/shader/storage_file.h"
#include "qor/graphics/vulkan/pipeline/cache.h"
#include "qor/graphics/vulkan/pipeline/pipeline_file.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

// Append mode creates a missing file, keeps the contents of an existing one, and puts each write
// at the end wherever the file position is.
filesystem::UniqueFile OpenForAppending(const std::filesystem::path& path, const char* what) {
  filesystem::UniqueFile file = filesystem::OpenFile(path, "a+b");
  if (file == nullptr) {
    QOR_GPU_LOG_ERROR(
        "Failed to open the {} storage file for writing, persistent shader storage will be "
        "disabled: {}",
        what, path_to_utf8(path));
  }
  return file;
}

// A file that cannot be read counts as an empty one, so loading goes on without its records.
std::vector<uint8_t> ReadOrNothing(const std::filesystem::path& path) {
  return ReadFile(path).value_or(std::vector<uint8_t>());
}

// Cuts off a damaged tail, or starts the file again.
void KeepIntactPart(std::FILE* file, uint64_t intact_size, std::span<const uint8_t> header) {
  // The cut comes before the header is written: in append mode the header lands at the end of the
  // file, which is offset zero only once the file is empty.
  filesystem::TruncateStdioFile(file, intact_size);
  if (intact_size != 0) return;
  std::fwrite(header.data(), header.size(), 1, file);
  std::fflush(file);
}

// Packs the write masks at four bits a target, target 0 lowest. Masks of 0xF for target 0 and 0x1
// for target 1 give 0x1F.
uint32_t GetColorMask(const PipelineDescription& description) {
  uint32_t mask = 0;
  for (uint32_t target = 0; target < xenos::kMaxColorRenderTargets; ++target) {
    mask |= description.render_targets[target].write_mask << (4 * target);
  }
  return mask;
}

}  // namespace

// Whether the caller waits is the graphics system's concern.
void VulkanPipelineCache::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                                  uint32_t title_id, bool /*blocking*/) {
  ShutdownShaderStorage();
  OpenStorage(shader_storage_file::GetFolder(cache_root), title_id);
  // Reached also when OpenStorage gave up early, so the progress does not stay unfinished for a
  // title without storage.
  GetShaderStorageProgress().finished = 1;
}

// Opens both files before it loads either. An early return therefore comes before any record is
// read and before a writer exists.
void VulkanPipelineCache::OpenStorage(const std::filesystem::path& folder, uint32_t title_id) {
  if (!CreateFolders(folder)) {
    QOR_GPU_LOG_ERROR(
        "Failed to create the shareable shader storage directory, persistent shader storage will "
        "be disabled: {}",
        path_to_utf8(folder));
    return;
  }
  const auto pipelines_path = folder / pipeline_file::GetFileName(title_id, host_.interlock);
  filesystem::UniqueFile pipelines =
      OpenForAppending(pipelines_path, "Vulkan pipeline description");
  if (pipelines == nullptr) return;
  const auto shaders_path = folder / shader_storage_file::GetFileName(title_id);
  filesystem::UniqueFile shaders = OpenForAppending(shaders_path, "guest shader");
  if (shaders == nullptr) return;

  // Raised before loading, so that the shaders read below carry the new number and StoreShader
  // does not append them to the file they came from.
  ++storage_generation_;
  // Shaders go before pipelines, because TranslateStoredShaders finds them by hash and passes over
  // those not loaded yet. Each file is trimmed before the writer gets it, so new records follow
  // directly on an intact one.
  KeepIntactPart(shaders.get(), LoadStoredShaders(ReadOrNothing(shaders_path)),
                 shader_storage_file::kHeader);
  KeepIntactPart(pipelines.get(), LoadStoredPipelines(ReadOrNothing(pipelines_path)),
                 pipeline_file::MakeHeader(host_.interlock));
  storage_writer_ = StorageWriter::Create(std::move(shaders), std::move(pipelines));
}

// Returns how many leading bytes are worth keeping. Zero, as for a file without the current
// header, makes KeepIntactPart start the file again.
uint64_t VulkanPipelineCache::LoadStoredShaders(std::span<const uint8_t> file) {
  if (!shader_storage_file::HasCurrentHeader(file)) return 0;
  const shader_storage_file::Contents contents = shader_storage_file::Parse(file);
  for (const shader_storage_file::Record& record : contents.records) {
    // Everything in the file is a whole number of words long, so these are aligned.
    LoadShader(record.type, reinterpret_cast<const uint32_t*>(record.ucode.data()),
               record.ucode.size() / sizeof(uint32_t), record.hash)
        ->set_storage_generation(storage_generation_);
  }
  return contents.intact_size;
}

// What this device cannot build stays in the file for one that can.
uint64_t VulkanPipelineCache::LoadStoredPipelines(std::span<const uint8_t> file) {
  pipeline_file::Contents contents = pipeline_file::Parse(file, host_.interlock);
  // The erasure shortens the list in memory and leaves intact_size alone, so the records of
  // unsupported pipelines are not cut from the file.
  const size_t unsupported_count =
      std::erase_if(contents.descriptions, [this](const PipelineDescription& description) {
        return !ArePipelineRequirementsMet(host_, description);
      });
  if (unsupported_count != 0 || contents.corrupted_count != 0) {
    QOR_GPU_LOG_INFO(
        "VulkanPipelineCache: Pipeline storage filtering kept {} descriptions (skipped {} "
        "unsupported, {} corrupted)",
        contents.descriptions.size(), unsupported_count, contents.corrupted_count);
  }
  TranslateStoredShaders(contents.descriptions);
  CreateStoredPipelines(contents.descriptions);
  return contents.intact_size;
}

// Gathers the distinct translations first, so one shared by many descriptions is handled once.
// Three descriptions with the same vertex shader and modification, two of them sharing a pixel
// shader and modification and the third using another, give three entries, not six.
void VulkanPipelineCache::TranslateStoredShaders(
    std::span<const PipelineDescription> descriptions) {
  std::set<std::tuple<uint64_t, uint64_t, xenos::ShaderType>> needed;
  for (const PipelineDescription& description : descriptions) {
    needed.emplace(uint64_t{description.vertex_shader_hash},
                   uint64_t{description.vertex_shader_modification}, xenos::ShaderType::kVertex);
    // A zero hash means that the description has no pixel shader.
    if (description.pixel_shader_hash == 0) continue;
    needed.emplace(uint64_t{description.pixel_shader_hash},
                   uint64_t{description.pixel_shader_modification}, xenos::ShaderType::kPixel);
  }
  for (const auto& [hash, modification, type] : needed) {
    VulkanShader* shader = FindShader(hash, type);
    // The pipeline file may name a shader that was not loaded; it is passed over without a
    // message.
    if (shader == nullptr) continue;
    AnalyzeShaderUcode(*shader);
    bool is_new = false;
    VulkanTranslation& translation = *shader->GetOrCreateTranslation(modification, &is_new);
    // A failed translation is destroyed if this call added it. One that was there before stays,
    // since other code may already point to it.
    if (!translation.is_translated() && !TranslateAnalyzedShader(translation) && is_new) {
      shader->DestroyTranslation(modification);
    }
  }
}

// One that fails stays absent, for the first draw that needs it to try again.
void VulkanPipelineCache::CreateStoredPipelines(std::span<const PipelineDescription> descriptions) {
  std::vector<PipelineCreationArguments> list;
  for (const PipelineDescription& description : descriptions) {
    // The entry is inserted before its pipeline exists, which also filters the list: a description
    // that occurs twice in the file, or is already in the cache, is not new and is not queued
    // again.
    const auto [entry, is_new] =
        pipelines_.try_emplace(description, GetDynamicStates(host_, description));
    if (!is_new) continue;
    auto arguments = TryGetPipelineCreationArgumentsForDescription(*entry, false);
    if (!arguments) {
      pipelines_.erase(entry);
      continue;
    }
    arguments->priority = GetCreationPriority(*arguments, GetColorMask(description));
    list.push_back(*arguments);
  }
  if (list.empty()) return;

  // Highest priority first; the stable sort keeps equal ones in the order of the file.
  std::ranges::stable_sort(list, std::greater(), &PipelineCreationArguments::priority);
  // Atomic because the callback may run on several creation threads. It captures locals by
  // reference, so this code relies on CreateAll returning after the last callback has ended.
  std::atomic<size_t> created_count = 0;
  PipelineCreationThreads::CreateAll(
      list,
      GetCreationThreadCount(FLAGS_vulkan_pipeline_creation_threads.Get(),
                             thread::logical_processor_count()),
      [&](const PipelineCreationArguments& arguments) {
        if (EnsurePipelineCreated(arguments)) ++created_count;
      });
  QOR_GPU_LOG_INFO("Created {} graphics pipelines from Vulkan storage ({} requested)",
                   created_count.load(), list.size());
}

// Stores a shader at most once for each opened storage. With storage_generation_ at 3, a shader
// marked 3 was loaded from this file or already appended and is skipped; one marked 2 belongs to
// an earlier storage, so it is marked 3 and appended.
void VulkanPipelineCache::StoreShader(Shader& shader) {
  if (!storage_writer_ || shader.storage_generation() == storage_generation_) return;
  shader.set_storage_generation(storage_generation_);
  storage_writer_->Append(shader);
}

}  // namespace qor::graphics::vulkan
