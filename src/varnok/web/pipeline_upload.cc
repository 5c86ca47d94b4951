/*
 * A background thread wakes now and then, reduces the pipeline storage file to its header,
 * translations and pipelines, zips that and posts it. The digest of the reduced list lies in the
 * user folder: it is compared before the zipping and written after the server's 200, so a failed
 * pass is tried again by the next one. Level names arrive through one locked set and travel as a
 * header; they are not in the digest, so a new level alone causes no upload.
 */
#include "varnok/web/pipeline_upload.h"

#include <fmt/format.h>
#include <zlib.h>

#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "qor/base/hash.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/mode.h"
#include "varnok/app/info/version.h"
#include "varnok/web/http.h"

QOR_DEFINE_BOOL(vn_share_pipelines, true, "VARNOK",
                "Send the graphics pipelines this game builds (no game files, no personal data) to "
                "our server, for the next update's shader list");
QOR_DEFINE_STRING(vn_pipelines_url, "", "VARNOK",
                  "Where the graphics pipelines go (vn_share_pipelines)");

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kFirstPassAfter = 120s;
constexpr auto kPassInterval = 900s;
constexpr int kTimeoutMs = 15000;
constexpr size_t kLargestBody = 1000000;
constexpr size_t kMostLevels = 32;
constexpr size_t kLongestLevelName = 40;
constexpr size_t kInstallIdLength = 36;

struct PlayedLevels {
  std::mutex mutex;
  std::set<std::string> names;
};

// Never destroyed: the upload thread outlives `main`.
PlayedLevels& played_levels() {
  static PlayedLevels& levels = *new PlayedLevels;
  return levels;
}

std::string JoinedLevels() {
  std::lock_guard lock(played_levels().mutex);
  return fmt::to_string(fmt::join(played_levels().names, ","));
}

struct PipelineList {
  std::vector<uint8_t> bytes;
  size_t pipelines = 0;
};

// The storage file's header, translations and pipelines. The shaders are the game's and stay here.
PipelineList KeptList(std::span<const uint8_t> file) {
  // The record sizes include the tag byte, because the loop reads the tag by position and then
  // takes the whole record. With a state size of 200 a pipeline takes 233 bytes.
  constexpr size_t kHeaderSize = 16, kTranslationSize = 18, kPipelineKeySize = 33;
  constexpr size_t kShaderHeadSize = 14, kLargestState = 4096;
  qor::BinaryReader reader(file, std::endian::little);
  const uint64_t state_size = reader.At<uint32_t>(8);
  const auto header = reader.Bytes(kHeaderSize);
  if (!qor::AsText(header).starts_with("PMPS") || state_size == 0 || state_size > kLargestState) {
    return {};
  }

  PipelineList list{{header.begin(), header.end()}};
  // The renderer may be appending, so a cut record is simply the end.
  while (reader.ok()) {
    const uint8_t tag = reader.At<uint8_t>(reader.position());
    if (tag == 'S') {
      // A shader's length counts four-byte words: 100 of them skip 14 + 400 bytes. The 64-bit
      // factor keeps a large count from wrapping.
      reader.Skip(kShaderHeadSize + uint64_t{4} * reader.At<uint32_t>(reader.position() + 2));
      continue;
    }
    // An unknown tag has no known length, so nothing after it can be read; what came before is
    // kept.
    if (tag != 'P' && tag != 'T') break;
    const auto record = reader.Bytes(tag == 'P' ? kPipelineKeySize + state_size : kTranslationSize);
    list.bytes.insert(list.bytes.end(), record.begin(), record.end());
    if (tag == 'P' && reader.ok()) ++list.pipelines;
  }
  return list;
}

// Empty when compression fails.
std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream, to which the gzip header and trailer are
  // added by hand below.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, /*memLevel=*/8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  // The bound leaves room for the whole result, so one call with Z_FINISH must reach the stream's
  // end; any other result is a failure.
  std::vector<uint8_t> deflated(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<uint8_t*>(bytes.data());
  stream.avail_in = bytes.size();
  stream.next_out = deflated.data();
  stream.avail_out = deflated.size();
  const int result = deflate(&stream, Z_FINISH);
  deflated.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return {};

  // No time and no operating system, so the body says nothing of the machine.
  constexpr uint8_t kHeader[] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};
  qor::BinaryWriter member(std::endian::little);
  member.Bytes(kHeader);
  member.Bytes(deflated);
  // The gzip trailer covers the bytes before compression: their CRC-32, then their length, both
  // little-endian.
  member.U32(crc32_z(0, bytes.data(), bytes.size()));
  member.U32(bytes.size());
  return member.Take();
}

std::string FirstWord(const fs::path& file) {
  const std::string text = qor::ReadTextFile(file).value_or("");
  const std::string_view rest = qor::TrimStart(text);
  return std::string(rest.substr(0, rest.find_first_of(qor::kWhiteSpace)));
}

// In a folder that cannot be written the list is merely sent again.
void Remember(const fs::path& file, const std::string& word) {
  std::ignore = qor::WriteFileAtomic(file, word + "\n");
}

// A first word of 36 characters is taken as it stands; anything else is replaced. When the file
// cannot be written, the next upload gets a new id.
std::string InstallId(const fs::path& user_dir) {
  const fs::path file = user_dir / "install-id.txt";
  std::string id = FirstWord(file);
  if (id.size() == kInstallIdLength) return id;
  std::random_device random;
  const uint32_t a = random(), b = random(), c = random(), d = random();
  // The masks set the version digit 4 and the variant bits of a random UUID: b = 0x1234ABCD gives
  // 1234-4bcd, and c = 0xFFFF0001 gives bfff-0001.
  id = fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:04x}{:08x}", a, b >> 16, (b & 0x0FFF) | 0x4000,
                   ((c >> 16) & 0x3FFF) | 0x8000, c & 0xFFFF, d);
  Remember(file, id);
  return id;
}

bool Post(const std::string& url, std::span<const uint8_t> body, size_t pipelines,
          const fs::path& user_dir) {
  const std::string levels = JoinedLevels();
  HttpHeaders headers{{"Content-Type", "application/gzip"},
                      {"X-VN-Install", InstallId(user_dir)},
                      {"X-VN-Version", VnVersion()},
                      {"X-VN-Api", "vulkan"}};
  if (!levels.empty()) headers.emplace_back("X-VN-Levels", levels);
  std::string answer;
  const int status = HttpPost(url, headers, body, answer, kTimeoutMs);
  QOR_LOG_INFO("VN pipelines: {} pipelines ({} KB zipped, levels {}) sent: HTTP {} {}", pipelines,
               body.size() / 1024, levels.empty() ? "-" : levels, status, answer.substr(0, 120));
  return status == 200;
}

}  // namespace

// Other characters are dropped, not refused: "my level,2" becomes "mylevel2". This keeps commas
// and line breaks out of the header. The length is measured afterwards, and once the set is full
// new names are ignored.
void NotePlayedLevel(std::string_view name) {
  std::string kept(name);
  std::erase_if(
      kept, [](char c) { return !qor::IsLetter(c) && !qor::IsDigit(c) && c != '_' && c != '.'; });
  if (kept.empty() || kept.size() > kLongestLevelName) return;
  std::lock_guard lock(played_levels().mutex);
  if (played_levels().names.size() < kMostLevels) played_levels().names.insert(std::move(kept));
}

void UploadOnce(const fs::path& user_dir, const fs::path& cache_dir, const std::string& url) {
  const auto storage = qor::ReadFile(PipelineStorageFile(cache_dir));
  const PipelineList list = storage ? KeptList(*storage) : PipelineList{};
  if (list.pipelines == 0) return;
  const fs::path sent_file = user_dir / "pipelines-sent.txt";
  const std::string digest = fmt::format("{:016x}", qor::Fnv1a(list.bytes));
  if (digest == FirstWord(sent_file)) return;

  const std::vector<uint8_t> body = Gzip(list.bytes);
  if (body.empty()) return;
  // No digest is stored here, so an oversized list is zipped and logged again at the next pass.
  if (body.size() > kLargestBody) {
    QOR_LOG_INFO("VN pipelines: {} pipelines, {} KB zipped: not sent (over the server's 1 MB)",
                 list.pipelines, body.size() / 1024);
    return;
  }
  if (Post(url, body, list.pipelines, user_dir)) Remember(sent_file, digest);
}

void StartPipelineUploads(const fs::path& user_dir, const fs::path& cache_dir) {
  if (FLAGS_server.Get()) return;
  std::thread([user_dir, cache_dir] {
    // The pause starts when the last upload has ended. Both flags are read anew after it, so a
    // change takes effect without a restart.
    for (auto pause = kFirstPassAfter;; pause = kPassInterval) {
      std::this_thread::sleep_for(pause);
      const std::string url = FLAGS_vn_pipelines_url.Get();
      if (FLAGS_vn_share_pipelines.Get() && !url.empty()) UploadOnce(user_dir, cache_dir, url);
    }
  }).detach();
}

}  // namespace varnok
