/*
 * Makes web requests by running curl and reading what it prints. HttpGet and HttpPost build the
 * argument list, AppendUrl adds the address, and RunCapture runs the command and returns its exit
 * status, or -1 when there is none to use. A GET's body goes straight into the caller's vector; a
 * POST sends its body from a temporary file and gets the HTTP status back as the last line of the
 * output.
 */
#include "varnok/web/http.h"

#include <fcntl.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "qor/base/bits.h"
#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/version.h"

namespace varnok {
namespace {

using Arguments = std::vector<std::string>;

constexpr size_t kChunkSize = 65536;
constexpr size_t kLongestAnswer = 65536;

// curl's exit statuses for a proxy or a host whose name gives no address, a connection that
// nothing takes, a time limit reached, and a connection that broke while sending or receiving.
constexpr std::array kNoServerStatuses{5, 6, 7, 28, 55, 56};

std::string UserAgent() { return fmt::format("VARNOKOstrel/{}", VnVersion()); }

// Addresses come from feeds and pages, so none may pass for an option, a pattern or a local file.
void AppendUrl(Arguments& arguments, const std::string& url) {
  // --globoff turns patterns off, --proto refuses schemes such as file:, and --url takes the next
  // argument as an address even when it starts with a dash.
  arguments.insert(arguments.end(), {"--globoff", "--proto", "=http,https", "--url", url});
}

// A POST's body, in a private temporary file for as long as the request runs.
class BodyFile {
 public:
  explicit BodyFile(std::span<const uint8_t> body) {
    std::error_code error;
    std::string name = std::filesystem::temp_directory_path(error) /
                       fmt::format("varnok-post-{}-XXXXXX", getpid());
    if (error) return;
    // mkostemp writes the chosen name over the X's, so `name` is the real path only after this
    // call.
    qor::UniqueFd fd(mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return;
    // Set before writing, so that the destructor also removes a file that was only partly written.
    path_ = name;
    // Closing counts too, as some write errors show up only then.
    written_ = qor::WriteAll(fd.get(), body) && fd.Close();
  }
  // A copy would remove the file while the other object still names it.
  BodyFile(const BodyFile&) = delete;
  ~BodyFile() { qor::RemoveFile(path_); }

  bool written() const { return written_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool written_ = false;
};

}  // namespace

int RunCapture(const Arguments& arguments, std::vector<uint8_t>& output, ByteCounter* received,
               uint64_t byte_limit) {
  if (arguments.empty()) return -1;
  // An AppImage's own libraries must not be loaded into the system's programs.
  auto child = qor::ChildProcess::Start({.arguments = arguments,
                                         .environment = qor::SnapshotEnv({"LD_LIBRARY_PATH"}),
                                         .capture_output = true,
                                         .discard_errors = true});
  if (!child) return -1;
  std::vector<uint8_t> chunk(kChunkSize);
  uint64_t printed = 0;
  while (const size_t count = child->Read(chunk)) {
    output.insert(output.end(), chunk.begin(), chunk.begin() + count);
    if (received) *received += count;
    // Tested after the bytes were added, so an output over the limit stays longer than the limit.
    // HttpGet relies on this.
    if ((printed += count) > byte_limit) return -1;
  }
  // Only after all output is read: a child blocked on a full pipe would never end.
  const int status = child->Wait();
  return child->signalled() ? -1 : status;
}

bool HttpGet(const std::string& url, std::vector<uint8_t>& body, ByteCounter* received,
             ByteCounter* /*total*/, int timeout_ms, uint64_t byte_limit, int* curl_status) {
  // -f turns an HTTP error into a failing exit status, so an error page does not pass for the
  // answer; -L follows redirects.
  Arguments arguments{"curl",
                      "-sSfL",
                      "--connect-timeout",
                      "15",
                      "-A",
                      UserAgent(),
                      "-H",
                      "Accept: application/vnd.github+json, */*"};
  if (timeout_ms > 0) {
    // Rounded up, so 1500 ms gives 2 seconds and a short limit never becomes 0, which curl takes
    // as no limit.
    arguments.insert(arguments.end(), {"-m", std::to_string(qor::DivRoundUp(timeout_ms, 1000))});
  } else {
    // Without a time limit, curl gives up only when it stays below 1024 bytes a second for 60
    // seconds, so a slow but steady download can finish.
    arguments.insert(arguments.end(), {"--speed-limit", "1024", "--speed-time", "60"});
  }
  AppendUrl(arguments, url);

  // The caller's vector may already hold bytes; only the new ones count against the limit.
  const size_t size_before = body.size();
  const int status = RunCapture(arguments, body, received, byte_limit);
  // Comes before the test for -1, which RunCapture also returns at the limit.
  if (body.size() - size_before > byte_limit) {
    QOR_LOG_INFO("VN http: {} is larger than {} bytes", url, byte_limit);
  } else if (status == -1) {
    QOR_LOG_WARN("VN http: could not start curl (is it installed?)");
  } else if (status != 0) {
    QOR_LOG_INFO("VN http: curl gave {} for {}", status, url);
  }
  if (curl_status) *curl_status = status;
  return status == 0;
}

bool ReachedNoServer(int curl_status) {
  return std::ranges::find(kNoServerStatuses, curl_status) != kNoServerStatuses.end();
}

int HttpPost(const std::string& url, const HttpHeaders& headers, std::span<const uint8_t> body,
             std::string& answer, int timeout_ms) {
  const BodyFile file(body);
  // 0 means that no HTTP answer came, here and below.
  if (!file.written()) return 0;
  // At least half a second: 200 ms gives "0.5" and 20000 ms gives "20.0".
  const std::string seconds = fmt::format("{:.1f}", std::max(timeout_ms, 500) / 1000.0);
  // There is no -f here, so an error answer still reaches the caller with its text and code.
  Arguments arguments{"curl", "-sS", "-m", seconds, "-A", UserAgent(), "-w", "\n%{http_code}"};
  for (const auto& [name, value] : headers) {
    arguments.insert(arguments.end(), {"-H", name + ": " + value});
  }
  // --data-binary makes the request a POST and sends the file's bytes unchanged.
  arguments.insert(arguments.end(), {"--data-binary", "@" + file.path()});
  AppendUrl(arguments, url);

  std::vector<uint8_t> output;
  if (RunCapture(arguments, output, nullptr) != 0) return 0;
  const std::string_view text = qor::AsText(output);
  // Searched from the end, as the body may have line breaks too: "a\nb\n200" gives the answer
  // "a\nb" and returns 200.
  const size_t last_line = text.rfind('\n');
  if (last_line == text.npos) return 0;
  answer = text.substr(0, std::min(last_line, kLongestAnswer));
  return qor::LeadingInteger<int>(text.substr(last_line + 1));
}

}  // namespace varnok
