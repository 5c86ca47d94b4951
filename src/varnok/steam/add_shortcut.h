// Adds the program to Steam's library as a non-Steam game. Both calls block, and the client must be
// closed while its files are changed. Adding again completes what is there and adds no second
// entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "varnok/steam/client.h"
#include "varnok/web/addresses.h"

namespace varnok::steam {

struct ArtPiece {
  // What follows the app id in the picture's file name.
  std::string suffix;
  std::string url;
  // A PNG file; empty when the download failed.
  std::vector<uint8_t> bytes;
};

struct AddResult {
  bool ok = false;
  // Whether an account got a new entry.
  bool added = false;
  // The fewest pictures written for an account.
  int pictures = 0;
  // The reason, when not ok.
  std::string message;
};

// Always five pieces.
std::vector<ArtPiece> DownloadArt(const WebAddresses& addresses = BuiltInAddresses());

// Writes each account's entry and pictures, and turns Steam Input off for the entry. Each of
// Steam's files that is replaced is kept beside it with the ending ".vn-backup".
AddResult AddShortcut(const Location& location, const std::vector<ArtPiece>& pictures);

// The folder options among a program's arguments, quoted for Steam to pass them again.
std::string LaunchOptions(std::span<const std::string> arguments);

}  // namespace varnok::steam
