#pragma once

#include <string>
#include <string_view>

#include "tests/support/web/http_server.h"

namespace test {

// The file of a release that the update takes, and the checksum list beside it.
inline constexpr char kReleaseAsset[] = "v-linux-x86_64.AppImage";
inline constexpr char kReleaseSums[] = "SHA256SUMS.txt";

// Serves a feed at "feed" that names release `tag`, with the asset's `size` and the addresses of
// the asset and of the checksum list.
void ServeFeed(HttpServer& server, std::string_view tag, size_t size, std::string_view asset,
               std::string_view sums);
// Serves `asset` as release `tag`, with its checksum list and a feed that names both.
void PublishRelease(HttpServer& server, std::string_view tag, std::string_view asset);

}  // namespace test
