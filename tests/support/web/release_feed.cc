/*
 * Publishes a made-up release on the test server as a JSON feed that lists the checksum file
 * first, then the asset.
 */
#include "tests/support/web/release_feed.h"

#include <fmt/format.h>

#include "qor/base/process.h"

namespace test {

void ServeFeed(HttpServer& server, std::string_view tag, size_t size, std::string_view asset,
               std::string_view sums) {
  server.Serve("feed", fmt::format(R"({{"tag_name" : "{}", "assets": [
      {{"size": 1, "browser_download_url": "{}"}}, {{"size": {}, "browser_download_url": "{}"}}]}})",
                                   tag, sums, size, asset));
}

void PublishRelease(HttpServer& server, std::string_view tag, std::string_view asset) {
  // The asset is served first because sha256sum reads that file. It runs in the file's folder so
  // that the list holds the bare name, not a path.
  const std::string folder = server.Serve(kReleaseAsset, asset).parent_path();
  server.Serve(
      kReleaseSums,
      qor::RunProcess({.arguments = {"sha256sum", kReleaseAsset}, .folder = folder})->output);
  ServeFeed(server, tag, asset.size(), server.Url(kReleaseAsset), server.Url(kReleaseSums));
}

}  // namespace test
