// Folders whose paths are as long as a case asks, for the starts that build paths within them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace test {

// Makes a folder below `base` whose path is `length` bytes long, in names that the system takes,
// and returns its path. Its last name is of a letter of its own, so that no folder of another
// length lies in it.
inline std::filesystem::path FolderOfLength(const std::filesystem::path& base, size_t length) {
  std::string path = base.native();
  while (length - path.size() > 201) path += "/" + std::string(100, 'd');
  path += "/" + std::string(length - path.size() - 1, 'e');
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace test
