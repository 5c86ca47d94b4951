/*
 * Moves file writing off the caller's thread. The append and flush calls add to one shared batch
 * under the mutex and wake the writer thread, which takes the whole batch at once and writes it
 * with the mutex released. Shutting down is one more flag in that batch, so it passes through the
 * same queue as the records before it.
 */
#include "qor/graphics/vulkan/pipeline/storage_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "qor/base/binary_writer.h"
#include "qor/base/thread.h"
#include "qor/graphics/shader/storage_file.h"
#include "qor/graphics/vulkan/pipeline/pipeline_file.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr size_t kStackSize = 4 * 1024 * 1024;

// Each ucode word goes out with its most significant byte first, whatever the host's order:
// 0x12345678 becomes 12 34 56 78.
void WriteRecord(std::FILE* file, const Shader& shader) {
  BinaryWriter ucode(std::endian::big);
  for (const uint32_t word : shader.ucode_data()) ucode.U32(word);
  const std::vector<uint8_t> record =
      shader_storage_file::Serialize({shader.type(), shader.ucode_data_hash(), ucode.bytes()});
  std::fwrite(record.data(), record.size(), 1, file);
}

void WriteRecord(std::FILE* file, const PipelineDescription& description) {
  // The hash lets the loader detect a damaged record. The struct is packed, so its memory image is
  // the record itself.
  const pipeline_file::PipelineStoredDescription record{description.GetHash(), description};
  std::fwrite(&record, sizeof(record), 1, file);
}

}  // namespace

std::unique_ptr<StorageWriter> StorageWriter::Create(filesystem::UniqueFile shader_file,
                                                     filesystem::UniqueFile pipeline_file) {
  std::unique_ptr<StorageWriter> writer(
      new StorageWriter(std::move(shader_file), std::move(pipeline_file)));
  if (writer->Start()) return writer;
  QOR_GPU_LOG_ERROR(
      "VulkanPipelineCache: Failed to start the storage writer thread, persistent shader storage "
      "will be disabled: {}",
      std::strerror(errno));
  return nullptr;
}

StorageWriter::StorageWriter(filesystem::UniqueFile shader_file,
                             filesystem::UniqueFile pipeline_file)
    : shader_file_(std::move(shader_file)), pipeline_file_(std::move(pipeline_file)) {}

// Apart from the constructor so that a failure can be returned. The thread captures this, which by
// now has its final address.
bool StorageWriter::Start() {
  thread_ = thread::Thread::Create(kStackSize, [this] { StorageWriteThread(); });
  if (!thread_) return false;
  thread_->set_name("Vulkan Storage writer");
  return true;
}

StorageWriter::~StorageWriter() {
  if (!thread_) return;
  Post([](Work& work) { work.shut_down = true; });
  thread_.reset();
}

void StorageWriter::Append(const Shader& shader) {
  appended_since_flush_ = true;
  Post([&](Work& work) { work.shaders.push_back(&shader); });
}

void StorageWriter::Append(const PipelineDescription& description) {
  appended_since_flush_ = true;
  Post([&](Work& work) { work.pipelines.push_back(description); });
}

void StorageWriter::RequestFlush() {
  // Clearing the flag here means that repeated requests with no append in between do not wake the
  // thread.
  if (std::exchange(appended_since_flush_, false)) Post([](Work& work) { work.flush = true; });
}

template <typename Change>
void StorageWriter::Post(Change change) {
  const std::lock_guard lock(mutex_);
  change(work_);
  work_arrived_.notify_one();
}

StorageWriter::Work StorageWriter::TakeWork() {
  std::unique_lock lock(mutex_);
  work_arrived_.wait(lock, [this] { return !work_.empty(); });
  // Leaves an empty batch behind, so callers can go on appending during the slow writes.
  return std::exchange(work_, {});
}

void StorageWriter::StorageWriteThread() {
  while (true) {
    const Work work = TakeWork();
    // Shaders precede the pipelines of the same batch, so a pipeline is not written ahead of a
    // shader that was appended before it.
    for (const Shader* shader : work.shaders) WriteRecord(shader_file_.get(), *shader);
    for (const PipelineDescription& pipeline : work.pipelines) {
      WriteRecord(pipeline_file_.get(), pipeline);
    }
    if (work.flush) {
      std::fflush(shader_file_.get());
      std::fflush(pipeline_file_.get());
    }
    // Tested last, so that records queued along with the shutdown are still written.
    if (work.shut_down) return;
  }
}

}  // namespace qor::graphics::vulkan
