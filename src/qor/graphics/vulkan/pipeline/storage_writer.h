#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qor/base/file.h"
#include "qor/base/thread.h"
#include "qor/graphics/shader/shader.h"
#include "qor/graphics/vulkan/pipeline/description.h"

namespace qor::graphics::vulkan {

// Appends to the two storage files on a thread of its own. They are caches, so write errors are
// ignored. Its methods belong to the command processor's thread.
class StorageWriter {
 public:
  // Null, with a message, when the system refuses the thread.
  static std::unique_ptr<StorageWriter> Create(filesystem::UniqueFile shader_file,
                                               filesystem::UniqueFile pipeline_file);
  // Writes what is still queued and closes the files.
  ~StorageWriter();

  // The shader outlives the writer.
  void Append(const Shader& shader);
  void Append(const PipelineDescription& description);
  // Has all that was appended so far handed to the system, which the process may not live to do.
  void RequestFlush();

 private:
  struct Work {
    std::vector<const Shader*> shaders;
    std::vector<PipelineDescription> pipelines;
    bool flush = false;
    bool shut_down = false;

    bool empty() const { return shaders.empty() && pipelines.empty() && !flush && !shut_down; }
  };

  StorageWriter(filesystem::UniqueFile shader_file, filesystem::UniqueFile pipeline_file);
  bool Start();

  template <typename Change>
  void Post(Change change);
  Work TakeWork();
  void StorageWriteThread();

  const filesystem::UniqueFile shader_file_;
  const filesystem::UniqueFile pipeline_file_;
  bool appended_since_flush_ = false;

  std::mutex mutex_;
  std::condition_variable work_arrived_;
  Work work_;

  // Last, so that it ends before the rest goes.
  std::unique_ptr<thread::Thread> thread_;
};

}  // namespace qor::graphics::vulkan
