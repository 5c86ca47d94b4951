// Installing the game from its console content package. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "qor/cvar/flag.h"

QOR_DECLARE_STRING(install_game);

namespace varnok::install {

// What a chosen file or folder is good for.
struct Source {
  bool usable = false;
  // The path is a folder that holds the game already; otherwise it is a package to unpack.
  bool installed = false;
  // Empty when not usable.
  std::filesystem::path path;
  // For the player: why it is not usable.
  std::string message;
  std::string name;
};

// How far one Extract has come. Other threads read it meanwhile.
struct Progress {
  std::atomic<uint64_t> done_bytes = 0;
  // Known once the package's file list has been read.
  std::atomic<uint64_t> total_bytes = 0;
  std::atomic<bool> finished = false;
  // Set before `finished`.
  std::atomic<bool> failed = false;
  std::mutex mutex;
  // For the player: why it failed. Guarded by `mutex`.
  std::string message;
};

// Takes a game folder, its executable, a package, or a folder that holds one.
Source Inspect(const std::filesystem::path& chosen);

// Unpacks the package, its executable last. A failure leaves the files written so far, but never a
// part of the executable.
bool Extract(const std::filesystem::path& package, const std::filesystem::path& game_dir,
             Progress& progress);

// Serves the flag `install_game`: prints the outcome and returns the exit status.
int InstallFromCommandLine(const std::filesystem::path& game_dir);

}  // namespace varnok::install
