// The console's content package, unsigned and without hashes.
#pragma once

#include "sample/tools/formats/archive_writer.h"

namespace sample {

struct PackageOptions {
  uint32_t title_id = 0x4E2B7D30;
  // Every table of hashes is stored twice.
  bool doubled_tables = false;
  // Each file's blocks lie in reverse order, so that only their links lead through it.
  bool scattered = false;
};

// The files' data follows the file table in their order. Folders are made as their names need.
Bytes WritePackage(const std::vector<NamedFile>& files, const PackageOptions& options = {});

}  // namespace sample
