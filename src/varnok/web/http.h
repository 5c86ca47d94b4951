// Web requests, made by running `curl`. They block until it ends, so they are for worker threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

using ByteCounter = std::atomic<uint64_t>;
inline constexpr uint64_t kNoByteLimit = std::numeric_limits<uint64_t>::max();

// Runs a program and appends its standard output to `output`, counting the bytes in `received`
// (which may be null). Gives its exit status, or -1 when it could not be run or a signal ended it,
// as one does once it has printed more than `byte_limit`.
int RunCapture(const std::vector<std::string>& arguments, std::vector<uint8_t>& output,
               ByteCounter* received, uint64_t byte_limit = kNoByteLimit);

// Appends the resource to `body`, following redirects. Without a positive time limit only a stalled
// transfer is given up. `total` is the caller's to set. After a failure `body` may hold a part.
// `curl_status`, when given, receives what `RunCapture` gave for curl.
bool HttpGet(const std::string& url, std::vector<uint8_t>& body, ByteCounter* received,
             ByteCounter* total, int timeout_ms, uint64_t byte_limit = kNoByteLimit,
             int* curl_status = nullptr);

// Whether curl's exit status says that no server was reached: its name or its proxy's gave no
// address, nothing took the connection, the connection broke, or nothing came in time. A server
// that answered with an error is no such case.
bool ReachedNoServer(int curl_status);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Gives the HTTP status and the answer's first 64 KiB, or 0 and no answer when none came.
int HttpPost(const std::string& url, const HttpHeaders& headers, std::span<const uint8_t> body,
             std::string& answer, int timeout_ms);

}  // namespace varnok
