/*
 * Downloads a release's program and puts it in place of the AppImage. FetchFile first gets the
 * wanted SHA-256 from the release's list, then holds the download in memory until it has passed
 * the checks, and only then saves it. The CheckedFile it returns carries path and digest to
 * ReplaceAppImage, which hashes its own copy again before the rename. Failures go to the log in
 * detail and to `error` as a sentence for the player.
 */
#include "varnok/update/download.h"

#include <cerrno>
#include <cstring>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/update/sha256.h"
#include "varnok/update/update.h"

namespace varnok::update {
namespace {

namespace fs = std::filesystem;

constexpr int kListTimeoutMs = 20000;
// 1 MiB. A smaller body is refused before it is hashed.
constexpr uint64_t kSmallestProgram = 1 << 20;
// 2 GiB. A release that lists more is still requested, but no memory is set aside for it
// beforehand.
constexpr uint64_t kLargestReservation = 2ull << 30;
constexpr fs::perms kProgramPermissions{0755};

// What a request that failed says: no curl to make it with, no server that answered it, or a
// server that answered without what was asked for, which says nothing of the connection.
const char* RequestFailure(int curl_status) {
  if (CurlMissing()) return kNoCurl.data();
  return ReachedNoServer(curl_status) ? kDownloadFailed : kDownloadRefused;
}

// Empty on failure.
std::string ListedDigest(const Release& release, std::string& error) {
  if (release.sums_url.empty()) {
    QOR_LOG_WARN("VN update: v{} has no SHA256SUMS.txt: not installed", release.version);
    error = kCheckFailed;
    return {};
  }
  std::vector<uint8_t> list;
  int curl_status = 0;
  if (!HttpGet(release.sums_url, list, nullptr, nullptr, kListTimeoutMs, kNoByteLimit,
               &curl_status)) {
    error = RequestFailure(curl_status);
    return {};
  }
  // The list is searched for the name in the asset's URL, not for the name of the local file.
  const std::string_view name = UrlFileName(release.asset_url);
  std::string digest = SumFor(qor::AsText(list), name);
  if (digest.empty()) {
    QOR_LOG_WARN("VN update: SHA256SUMS.txt has no line for {}", name);
    error = kCheckFailed;
  }
  return digest;
}

// Compares the text exactly, so both digests must use the same letter case.
bool MatchesDigest(const std::string& digest, const std::string& wanted) {
  if (digest == wanted) return true;
  QOR_LOG_WARN("VN update: sha256 {} is not SHA256SUMS.txt's {}", digest, wanted);
  return false;
}

bool PassesChecks(std::span<const uint8_t> body, const Release& release,
                  const std::string& wanted) {
  // A listed size of 0 means that the size is unknown, and the digest then has to decide.
  if (release.asset_size != 0 && body.size() != release.asset_size) {
    QOR_LOG_WARN("VN update: the download is {} bytes, the release lists {}", body.size(),
                 release.asset_size);
    return false;
  }
  // The four bytes that begin an ELF file. The octal escape ends after three digits, whereas
  // "\x7f" would take the "E" after it as another hex digit.
  if (body.size() < kSmallestProgram || !qor::AsText(body).starts_with("\177ELF")) {
    QOR_LOG_WARN("VN update: the download ({} bytes) is not a program", body.size());
    return false;
  }
  return MatchesDigest(Sha256Of(body), wanted);
}

bool IsAlreadyThere(const CheckedFile& file, uint64_t listed_size) {
  return (listed_size == 0 || qor::FileSize(file.path) == listed_size) &&
         FileSha256(file.path) == file.sha256;
}

// Leaves the commit to the caller, who checks the copy's digest first. The permissions are set
// before that, so the program is executable from the moment it takes its final name.
bool CopyInto(qor::AtomicFile& copy, const fs::path& source) {
  if (!copy.ok()) return false;
  const auto bytes = qor::ReadFile(source);
  return bytes && copy.Write(*bytes) && copy.SetPermissions(kProgramPermissions) && copy.Sync();
}

}  // namespace

bool CurlMissing() {
  std::vector<uint8_t> ignored;
  // Only -1 counts as missing; with any other status curl is taken to be there.
  return RunCapture({"curl", "--version"}, ignored, nullptr) == -1;
}

std::optional<CheckedFile> FetchFile(const Release& release, const fs::path& file,
                                     ByteCounter& downloaded, ByteCounter& total,
                                     std::string& error) {
  qor::CreateFolders(file.parent_path());
  // Fetched even when the file is there already, since nothing else can tell whether that file is
  // the right one. ListedDigest has set `error` when the digest is empty.
  const CheckedFile checked{file, ListedDigest(release, error)};
  if (checked.sha256.empty()) return std::nullopt;
  downloaded = 0;
  total = release.asset_size;
  if (IsAlreadyThere(checked, release.asset_size)) {
    QOR_LOG_INFO("VN update: using the checked download from an earlier try ({})", file.native());
    return checked;
  }

  // What is there failed the comparison, so it goes first and cannot outlast a download that
  // fails.
  qor::RemoveFile(file);
  std::vector<uint8_t> body;
  if (release.asset_size <= kLargestReservation) body.reserve(release.asset_size);
  int curl_status = 0;
  if (!HttpGet(release.asset_url, body, &downloaded, &total, /*timeout_ms=*/0, kNoByteLimit,
               &curl_status)) {
    error = RequestFailure(curl_status);
    return std::nullopt;
  }
  if (!PassesChecks(body, release, checked.sha256)) {
    error = kCheckFailed;
    return std::nullopt;
  }
  if (!qor::WriteFileAtomic(file, body, ".part")) {
    QOR_LOG_WARN("VN update: could not save {}: {}", file.native(), std::strerror(errno));
    error = kKeepFailed;
    return std::nullopt;
  }
  QOR_LOG_INFO("VN update: v{} downloaded and checked ({} bytes{})", release.version, body.size(),
               ", SHA256 matches SHA256SUMS.txt");
  return checked;
}

bool ReplaceAppImage(const CheckedFile& download, const fs::path& app_image, std::string& error) {
  qor::AtomicFile copy(app_image, kStagedSuffix);
  const std::string& staged = copy.temporary_path().native();
  if (!CopyInto(copy, download.path)) {
    QOR_LOG_WARN("VN update: could not write {}: {}", staged, std::strerror(errno));
    error = kSaveFailed;
    return false;
  }
  // The download may have waited for hours, in a folder that others can write.
  if (!MatchesDigest(FileSha256(staged), download.sha256)) {
    qor::RemoveFile(download.path);
    error = kCheckFailed;
    return false;
  }
  if (!copy.Commit()) {
    QOR_LOG_WARN("VN update: could not rename {} over {}: {}", staged, app_image.native(),
                 std::strerror(errno));
    error = kReplaceFailed;
    return false;
  }
  // Removed only after the rename. When writing or renaming fails the download stays, and the next
  // FetchFile can use it again.
  qor::RemoveFile(download.path);
  return true;
}

}  // namespace varnok::update
