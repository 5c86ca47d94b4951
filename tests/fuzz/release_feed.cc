// What the self-update reads from the web: the release feed, a release's checksum list and the
// manifest of a folder installation. The first byte chooses which.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/update/manifest.h"
#include "varnok/update/release.h"

namespace {

using namespace varnok::update;

void Feed(std::string_view json) {
  Release release;
  if (!ParseRelease(json, ".AppImage", release)) return;
  fuzz::Require(!release.version.empty() && !release.asset_url.empty());
  UrlFileName(release.asset_url);
}

void Installation(std::string_view text) {
  std::string error;
  const auto manifest = ParseManifest(text, &error);
  if (!manifest) return;
  // The update joins these to the installation's folder.
  for (const FileEntry& entry : manifest->files) fuzz::Require(SafePath(entry.path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::Text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Feed(text);
      break;
    case 1:
      SumFor(text, "varnok-x86_64.AppImage");
      break;
    default:
      Installation(text);
  }
  return 0;
}
