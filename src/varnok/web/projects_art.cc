/*
 * Caches a picture for each repository that has one, on one detached thread that takes them in
 * turn. Fetch first looks at what is cached, then tries the sources in order: the artwork table,
 * the repository's README or page, and the service's card. The downloaded bytes are stored
 * unchanged, beside a small source file that decides at the next start whether they are still
 * fresh. Repositories that failed get one more pass.
 */
#include "varnok/web/projects_art.h"

#include <atomic>
#include <ctime>
#include <thread>

#include "qor/base/clock.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/web/http.h"
#include "varnok/web/picture.h"

namespace varnok::projects {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kTimeoutMs = 15000;
constexpr uint64_t kLargestDownload = 12 << 20;
constexpr int64_t kFreshSeconds = 86400;

struct Picture {
  std::string_view kind;
  std::string url;
  std::vector<uint8_t> file;
  int width = 0;
  int height = 0;
};

// Empty on any failure.
std::vector<uint8_t> Download(const std::string& url) {
  std::vector<uint8_t> body;
  if (!HttpGet(url, body, nullptr, nullptr, kTimeoutMs, kLargestDownload)) return {};
  return body;
}

std::optional<Picture> DownloadPicture(std::string_view kind, const std::string& url) {
  if (url.empty()) return std::nullopt;
  Picture picture{kind, url, Download(url)};
  // The pixels are thrown away: decoding proves that the file is a picture and gives its size. A
  // failed download is empty and fails here too.
  if (DecodePicture(picture.file.data(), picture.file.size(), picture.width, picture.height)
          .empty()) {
    return std::nullopt;
  }
  return picture;
}

// The picture that the repository itself puts forward: its README's, else its page's.
std::optional<Picture> DownloadOwnPicture(const RepoLinks& links) {
  const std::vector<uint8_t> readme = Download(links.RawBase("") + "README.md");
  const std::string in_readme = links.FirstReadmeImage("", qor::AsText(readme));
  // Once the README names a picture, the page is not tried, even if that download fails; the
  // caller then goes on to the card.
  if (!in_readme.empty()) return DownloadPicture("README", in_readme);
  const std::string preview = OgImage(qor::AsText(Download(links.RepoUrl())));
  return DownloadPicture("social preview",
                         links.PictureUrl("", qor::ReplaceAll(preview, "&amp;", "&")));
}

std::optional<Picture> DownloadBestPicture(const RepoLinks& links) {
  if (auto picture = DownloadPicture("SteamGridDB", links.ArtworkUrl())) return picture;
  if (auto picture = DownloadOwnPicture(links)) return picture;
  return DownloadPicture("GitHub card", links.SocialPreviewUrl());
}

// Holds the picture's address and the time when it was stored, a line each.
fs::path SourceFile(fs::path picture_file) { return picture_file.replace_extension(".src"); }

// With a row in the artwork table the stored address must match it, at any age; a picture stored
// from another address does not, so the table's is tried again at the next start. Otherwise age
// decides: at time 1000000 a picture from 913601 is fresh and one from 913600 is not. A time in
// the future counts as stale.
bool IsFresh(const fs::path& file, const std::string& artwork_url) {
  if (!qor::IsFile(file)) return false;
  const std::string source = qor::ReadTextFile(SourceFile(file)).value_or("");
  std::vector<std::string_view> lines = qor::SplitLines(source);
  // A missing or short source file leaves empty lines here instead of reads past the end.
  lines.resize(2);
  if (!artwork_url.empty()) return lines[0] == artwork_url;
  const int64_t stored = qor::LeadingInteger<int64_t>(lines[1]), now = std::time(nullptr);
  return stored <= now && stored > now - kFreshSeconds;
}

bool Store(const fs::path& file, const Picture& picture) {
  qor::CreateFolders(file.parent_path());
  // The picture goes first: if it cannot be written, the old one keeps its own source file.
  if (!qor::WriteFileAtomic(file, picture.file, ".part")) return false;
  // Without its source file the picture is only fetched again sooner.
  std::ignore = qor::WriteFileAtomic(SourceFile(file),
                                     fmt::format("{}\n{}\n", picture.url, std::time(nullptr)));
  return true;
}

// Returns the repositories that got no picture.
std::vector<Repo> FetchEach(const fs::path& cache_dir, const std::vector<Repo>& repos,
                            std::chrono::milliseconds spacing) {
  std::vector<Repo> failed;
  for (const Repo& repo : repos) {
    if (!Fetch(cache_dir, repo)) failed.push_back(repo);
    std::this_thread::sleep_for(spacing);
  }
  return failed;
}

}  // namespace

// The suffix is appended, so a dot in the name survives SourceFile: "a.b" gives "a.b.img" and
// "a.b.src".
fs::path ArtFile(const fs::path& cache_dir, std::string_view name) {
  return cache_dir / "projects" / fmt::format("{}.img", name);
}

bool Fetch(const fs::path& cache_dir, const Repo& repo, const WebAddresses& addresses) {
  const RepoLinks links(repo, addresses);
  const fs::path file = ArtFile(cache_dir, repo.name);
  if (IsFresh(file, links.ArtworkUrl())) return true;

  const auto start = qor::Clock::now();
  const std::optional<Picture> picture = DownloadBestPicture(links);
  const int64_t elapsed_ms = (qor::Clock::now() - start) / 1ms;
  if (!picture || !Store(file, *picture)) {
    QOR_LOG_WARN("VN projects: {}/{}: no picture yet ({} ms)", repo.owner, repo.name, elapsed_ms);
    return false;
  }
  QOR_LOG_INFO("VN projects: {}/{}: picture ({}) {} {}x{}, {} ms", repo.owner, repo.name,
               picture->kind, picture->url, picture->width, picture->height, elapsed_ms);
  return true;
}

void StartArt(const fs::path& cache_dir, std::vector<Repo> repos) {
  static std::atomic<bool> started;
  if (started.exchange(true)) return;
  // The thread owns copies, as it outlives this call. The result of the second pass is dropped:
  // what fails twice waits for the next process.
  std::thread([cache_dir, repos = std::move(repos)] {
    const std::vector<Repo> failed = FetchEach(cache_dir, repos, 250ms);
    if (failed.empty()) return;
    std::this_thread::sleep_for(5s);
    FetchEach(cache_dir, failed, 750ms);
  }).detach();
}

}  // namespace varnok::projects
