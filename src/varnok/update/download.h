// The two steps that bring a release onto the disk: its checked download, and putting that in place
// of the AppImage. On failure each gives the sentence for the player in `error`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "varnok/update/release.h"
#include "varnok/web/http.h"

namespace varnok::update {

// The sentences for the player of a download or an install that failed.
// No server answered for the download.
inline constexpr char kDownloadFailed[] =
    "The download failed. Check your internet connection; it tries again later.";
// A server answered, but not with the download: it had no such file, or it failed.
inline constexpr char kDownloadRefused[] =
    "The update server did not give the download, so nothing was changed. It tries again later.";
inline constexpr char kCheckFailed[] =
    "The download did not pass its check, so nothing was changed.";
inline constexpr char kKeepFailed[] =
    "Could not save the download, so nothing was changed. Is the disk full?";
inline constexpr char kSaveFailed[] =
    "Could not save the update beside the AppImage, so nothing was changed. Is its folder read "
    "only?";
inline constexpr char kReplaceFailed[] =
    "Could not replace the AppImage with the new version, so nothing was changed.";
inline constexpr char kNotAnAppImage[] = "Updates install themselves in the AppImage only.";

// Whether a request failed for want of curl: asks it for its version.
bool CurlMissing();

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
