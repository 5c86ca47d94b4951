#pragma once

#include "sample/title/base/kernel.h"

namespace sample {

// A game file, open for reading while the object lives.
class File {
 public:
  // A full path, such as "game:\\scene.bin".
  explicit File(const char* path);
  File(const File&) = delete;
  ~File();

  bool is_open() const { return handle_ != 0; }
  uint32_t size() const;
  // Goes on where the last read ended, and returns the number of bytes read.
  uint32_t Read(void* buffer, uint32_t length);
  // From a place in the file, after which Read goes on.
  uint32_t ReadAt(uint32_t offset, void* buffer, uint32_t length);

 private:
  kernel::Handle handle_ = 0;
};

}  // namespace sample
