#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "recompiler/diagnostics.h"

namespace recompiler {

// The folder of generated files. They grow under temporary names, which are removed unless they
// are committed. Unlike qor::AtomicFile this holds no descriptors open and does not wait for the
// disk, which matters with hundreds of files that can be made again.
class OutputFolder {
 public:
  OutputFolder(std::filesystem::path path, Diagnostics& diagnostics);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  void Append(const std::string& name, std::string_view text);

  // Unless there has been an error, puts all files in place and removes the units of an earlier,
  // larger translation. An unchanged file is left alone, so that it is not compiled again.
  void Commit();

 private:
  struct File {
    std::string unwritten;
    bool begun = false;
  };

  std::filesystem::path TemporaryPath(const std::string& name) const;
  void Flush(const std::string& name, File& file);
  void PutInPlace(const std::string& name);
  void RemoveStaleUnits();

  const std::filesystem::path path_;
  Diagnostics& diagnostics_;
  std::map<std::string, File> files_;
};

}  // namespace recompiler
