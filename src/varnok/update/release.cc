/*
 * Picks values out of the feed's JSON by searching for quoted keys, without parsing its structure,
 * and looks up digests line by line. JsonString moves its view on to the end of each value found,
 * so ParseRelease can walk from one asset address to the next and still measure the text between
 * them.
 */
#include "varnok/update/release.h"

#include <fmt/core.h>

#include "qor/base/text.h"
#include "varnok/update/sha256.h"
#include "varnok/update/version_order.h"

namespace varnok::update {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool ConsumeMark(std::string_view& text, std::string_view mark) {
  text = qor::TrimStart(text, " \t\r\n");
  return qor::ConsumePrefix(text, mark);
}

// The next string value of a key, with escapes as written; `json` is left at its closing quote.
std::string_view JsonString(std::string_view& json, std::string_view key) {
  const std::string needle = fmt::format("\"{}\"", key);
  for (size_t at = json.find(needle); at != kNone; at = json.find(needle, at + 1)) {
    std::string_view value = json.substr(at + needle.size());
    // A match with no colon and opening quote behind it is not a key, or its value is not a
    // string; the search goes on.
    if (!ConsumeMark(value, ":") || !ConsumeMark(value, "\"")) continue;
    const size_t end = value.find('"');
    if (end == kNone) break;
    json = value.substr(end);
    return value.substr(0, end);
  }
  return {};
}

// The feed gives an asset's size somewhere before its address.
uint64_t LastSize(std::string_view asset) {
  const size_t colon = asset.find(':', asset.rfind("\"size\""));
  return colon == kNone ? 0 : qor::LeadingInteger<uint64_t>(asset.substr(colon + 1));
}

}  // namespace

bool ParseRelease(std::string_view json, std::string_view asset_tail, Release& release) {
  std::string_view rest = json;
  const std::string_view tag = JsonString(rest, "tag_name");
  // "v1.2" becomes "1.2", but a lone "v" stays, as an empty version would count as no release.
  release = {.version = std::string(tag.size() > 1 ? WithoutVersionMark(tag) : tag)};
  for (rest = json;;) {
    const std::string_view asset = rest;
    const std::string_view url = JsonString(rest, "browser_download_url");
    if (url.empty()) break;
    if (UrlFileName(url).ends_with(asset_tail)) {
      release.asset_url = url;
      // `rest` is the tail of `asset`: if 500 characters shrink to 180, the first 320 are
      // searched, up to the end of this address.
      release.asset_size = LastSize(asset.substr(0, asset.size() - rest.size()));
    }
    if (UrlFileName(url) == "SHA256SUMS.txt") release.sums_url = url;
  }
  return !release.version.empty() && !release.asset_url.empty();
}

std::string_view UrlFileName(std::string_view url) {
  // Without a separator, npos + 1 wraps to 0 and the whole text is the name.
  return url.substr(url.find_last_of("/\\") + 1);
}

std::string SumFor(std::string_view list, std::string_view name) {
  for (const std::string_view line : qor::SplitLines(list)) {
    const std::string_view digest = line.substr(0, kSha256Digits);
    std::string_view rest = line.substr(digest.size());
    if (!qor::AllHexDigits(digest) || !qor::ConsumePrefix(rest, " ") || rest.empty()) continue;
    // sha256sum puts a second space before the name, or '*' in binary mode.
    if (rest.front() == '*' || rest.front() == ' ') rest.remove_prefix(1);
    if (rest == name) return qor::ToLower(digest);
  }
  return {};
}

}  // namespace varnok::update
