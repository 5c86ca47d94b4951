// What the fuzz entries share: the input as the readers take it, and a file for those that open
// one by its path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

inline std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, size}; }

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Aborts, so that the fuzzer keeps the input, when a reader breaks a promise of its interface.
inline void Require(bool promise) {
  if (!promise) std::abort();
}

// A folder of this process's own, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  struct Folder {
    Folder() {
      path = std::filesystem::temp_directory_path() / ("fuzz-" + std::to_string(getpid()));
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const Folder folder;
  return folder.path;
}

// The input as the file of that name in the scratch folder.
inline std::filesystem::path ScratchFile(std::string_view name, std::span<const uint8_t> bytes) {
  const std::filesystem::path path = ScratchFolder() / name;
  // Written in place: a rename and a sync for each input would slow the fuzzer down many times.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr);
  Require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
  return path;
}

}  // namespace fuzz
