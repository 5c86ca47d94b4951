// What the release feed and a release's checksum list say. Pure text rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok::update {

struct Release {
  std::string version;
  std::string asset_url;
  std::string sums_url;
  // 0 when the feed does not give it.
  uint64_t asset_size = 0;
};

// Scans the feed's JSON for the version, the last asset whose name ends in `asset_tail` and the
// checksum list. True when the first two were found.
bool ParseRelease(std::string_view json, std::string_view asset_tail, Release& release);

std::string_view UrlFileName(std::string_view url);

// The file's digest in a list as sha256sum writes it; empty when it has no line there.
std::string SumFor(std::string_view list, std::string_view name);

}  // namespace varnok::update
