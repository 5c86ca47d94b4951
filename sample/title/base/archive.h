// A resource archive (".plbk") of the kind that the title reads by itself: its table of contents is
// a gzip stream of stored blocks, and its data part follows uncompressed. Its entries are read
// where they lie in the file.
#pragma once

#include "sample/title/base/file.h"

namespace sample {

class Archive {
 public:
  struct Entry {
    uint32_t offset;  // In the file.
    uint32_t size;
  };

  // Not open when the file is missing, damaged or compressed.
  explicit Archive(const char* path);
  Archive(const Archive&) = delete;
  ~Archive();

  bool is_open() const { return table_ != nullptr; }
  // The last record of that name wins; false when there is none, or it passes the file's end.
  bool Find(const char* name, Entry& entry) const;
  // Of the bytes from `from` on, those that fit in `length`; the number read.
  uint32_t Read(const Entry& entry, uint32_t from, void* buffer, uint32_t length);

 private:
  bool ReadTable();

  File file_;
  uint32_t file_size_ = 0;
  uint32_t data_offset_ = 0;
  // The unpacked table of contents, on the heap.
  uint8_t* table_ = nullptr;
  uint32_t table_size_ = 0;
  uint32_t names_size_ = 0;
  uint32_t record_count_ = 0;
};

}  // namespace sample
