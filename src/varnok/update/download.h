// The two steps that bring a release onto the disk: its checked download, and putting that in place
// of the AppImage. On failure each gives the sentence for the player in `error`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "varnok/update/release.h"
#include "varnok/web/http.h"

namespace varnok::update {

struct CheckedFile {
  std::filesystem::path path;
  std::string sha256;
};

// Nothing is written to `file` before the download has passed every check. A file that is there
// already and has the listed digest is used as it is.
std::optional<CheckedFile> FetchFile(const Release& release, const std::filesystem::path& file,
                                     ByteCounter& downloaded, ByteCounter& total,
                                     std::string& error);

// What follows the AppImage's name in that of its replacement, until the rename.
inline constexpr char kStagedSuffix[] = ".new";

// Afterwards the AppImage is either unchanged or the whole, checked download.
bool ReplaceAppImage(const CheckedFile& download, const std::filesystem::path& app_image,
                     std::string& error);

}  // namespace varnok::update
