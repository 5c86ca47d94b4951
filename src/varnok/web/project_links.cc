/*
 * Text rules that turn a README or a page into one picture address. README lines are searched for
 * Markdown images and img tags; each address found is made absolute, then passes the host list and
 * the badge test, and the first to pass is the answer. An empty string stands for "nothing usable"
 * at each step, so a refused address lets the search go on.
 */
#include "varnok/web/project_links.h"

#include <fmt/core.h>

#include <algorithm>

#include "qor/base/text.h"

namespace varnok::projects {
namespace {

constexpr size_t kNone = std::string_view::npos;

std::string_view UpTo(std::string_view text, std::string_view stops) {
  return text.substr(0, text.find_first_of(stops));
}

std::string_view BranchOrHead(std::string_view branch) { return branch.empty() ? "HEAD" : branch; }

std::string_view AttributeValue(std::string_view text) {
  if (text.starts_with('"') || text.starts_with('\''))
    return UpTo(text.substr(1), text.substr(0, 1));
  return UpTo(UpTo(text, qor::kWhiteSpace), "/>");
}

// One small side is enough: width="64" makes an icon, width="65" alone does not. A percentage says
// nothing of pixels and counts as unknown, like 0.
bool IsIconSized(std::string_view tag) {
  constexpr int kLargestIcon = 64;
  return std::ranges::any_of(std::array{"width", "height"}, [&](const char* side) {
    const std::string value = HtmlAttr(tag, side);
    const int pixels = qor::Contains(value, "%") ? 0 : qor::LeadingInteger<int>(value);
    return pixels != 0 && pixels <= kLargestIcon;
  });
}

}  // namespace

std::string UrlHost(std::string_view url) {
  if (!qor::ConsumePrefix(url, "https://") && !qor::ConsumePrefix(url, "http://")) return {};
  // What stands before an "@" is a user name, and the host that is contacted follows it.
  std::string_view authority = UpTo(url, "/?#");
  authority.remove_prefix(authority.rfind('@') + 1);
  return qor::ToLower(UpTo(authority, ":"));
}

// The search runs on a lower-case copy while the value comes from the tag itself, so its case is
// kept. A match must follow white space, which keeps "src" out of "data-src", and must lead to
// "=", which passes over "srcset".
std::string HtmlAttr(std::string_view tag, std::string_view name) {
  const std::string lower = qor::ToLower(tag);
  for (size_t at = lower.find(name); at != kNone; at = lower.find(name, at + 1)) {
    if (at > 0 && qor::kWhiteSpace.find(tag[at - 1]) == kNone) continue;
    std::string_view rest = qor::TrimStart(tag.substr(at + name.size()));
    if (qor::ConsumePrefix(rest, "=")) return std::string(AttributeValue(qor::TrimStart(rest)));
  }
  return {};
}

std::string OgImage(std::string_view html) {
  for (size_t at = html.find("<meta"); at != kNone; at = html.find("<meta", at + 1)) {
    const size_t end = html.find('>', at);
    if (end == kNone) break;
    const std::string_view tag = html.substr(at, end - at);
    if (HtmlAttr(tag, "property") == "og:image" || HtmlAttr(tag, "name") == "og:image") {
      return HtmlAttr(tag, "content");
    }
  }
  return {};
}

std::string RepoLinks::RepoUrl() const {
  return fmt::format("{}/{}/{}", addresses_.code_site, repo_.owner, repo_.name);
}

std::string RepoLinks::RawBase(std::string_view branch) const {
  return fmt::format("{}/{}/{}/{}/", addresses_.raw_content, repo_.owner, repo_.name,
                     BranchOrHead(branch));
}

std::string RepoLinks::SocialPreviewUrl() const {
  return fmt::format("{}/1/{}/{}", addresses_.card_images, repo_.owner, repo_.name);
}

// The name alone decides, so a repository of the same name under another owner gets the same
// artwork.
std::string RepoLinks::ArtworkUrl() const {
  for (const auto& [name, url] : addresses_.project_artwork) {
    if (name == repo_.name) return url;
  }
  return {};
}

std::string RepoLinks::ResolveUrl(std::string_view branch, std::string_view address,
                                  bool raw) const {
  address = qor::Trim(address);
  if (address.starts_with('<') && address.ends_with('>')) {
    address = address.substr(1, address.size() - 2);
  }
  if (address.starts_with('#')) return {};

  if (qor::ConsumePrefix(address, "https://") || qor::ConsumePrefix(address, "http://") ||
      qor::ConsumePrefix(address, "//")) {
    constexpr std::string_view kFileView = "/blob/";
    std::string url = fmt::format("https://{}", address);
    const size_t view = url.find(kFileView);
    // The code site's /blob/ address is a page about the file, and /raw/ is the file. The added
    // "/" keeps out a host whose name merely begins like the site's.
    if (raw && view != kNone && url.starts_with(addresses_.code_site + "/")) {
      url.replace(view, kFileView.size(), "/raw/");
    }
    return url;
  }
  // A colon before the first slash marks a scheme: "data:image/png" has them at 4 and 10,
  // "img/a:b.png" at 5 and 3. With neither present both are npos, and the address is relative.
  const bool has_other_scheme = address.find(':') < address.find('/');
  if (has_other_scheme) return {};

  // Leading steps are dropped rather than followed, so "../img/a.png" becomes "img/a.png" at the
  // repository's root.
  for (const std::string_view step : {"./", "../", "/"}) {
    while (qor::ConsumePrefix(address, step)) continue;
  }
  if (address.empty()) return {};
  if (raw) return RawBase(branch).append(address);
  return fmt::format("{}/blob/{}/{}", RepoUrl(), BranchOrHead(branch), address);
}

// The host must equal an entry; a subdomain of one does not pass by itself. An empty address fails
// the scheme test, so PictureUrl need not check for it.
bool RepoLinks::IsAllowedImageHost(std::string_view url) const {
  return url.starts_with("https://") && std::ranges::count(addresses_.picture_hosts, UrlHost(url));
}

bool RepoLinks::IsBadgeOrVector(std::string_view url) const {
  const std::string path = qor::ToLower(UpTo(url, "#?"));
  return std::ranges::count(addresses_.badge_hosts, UrlHost(path)) || path.ends_with(".svg") ||
         qor::Contains(path, "/badge.svg") || qor::Contains(path, "/badges/");
}

std::string RepoLinks::PictureUrl(std::string_view branch, std::string_view address) const {
  std::string url = ResolveUrl(branch, address, /*raw=*/true);
  return IsAllowedImageHost(url) && !IsBadgeOrVector(url) ? url : std::string();
}

std::string RepoLinks::FirstImageOfLine(std::string_view branch, std::string_view line) const {
  for (size_t at = 0; at < line.size(); ++at) {
    std::string url;
    if (line.substr(at).starts_with("![")) {
      const size_t open = line.find("](", at);
      // Without a "](" the start is npos, the search from there finds nothing, and this is kNone
      // as well.
      const size_t close = line.find(')', open);
      if (close == kNone) continue;
      // The cut at the space drops a title, as in ![x](a.png "Title").
      url = PictureUrl(branch, UpTo(line.substr(open + 2, close - open - 2), " "));
      at = close;
    } else if (qor::EqualsIgnoreCase(line.substr(at, 4), "<img")) {
      const std::string_view tag = UpTo(line.substr(at), ">");
      if (!IsIconSized(tag)) url = PictureUrl(branch, HtmlAttr(tag, "src"));
      at += tag.size();
    }
    if (!url.empty()) return url;
  }
  return {};
}

// Either marker flips the state, so a fence left open hides the rest of the README.
std::string RepoLinks::FirstReadmeImage(std::string_view branch, std::string_view readme) const {
  bool fenced = false;
  for (const std::string_view line : qor::Split(readme, '\n')) {
    const std::string_view start = qor::TrimStart(line, " \t");
    if (start.starts_with("```") || start.starts_with("~~~")) {
      fenced = !fenced;
    } else if (!fenced) {
      if (std::string url = FirstImageOfLine(branch, line); !url.empty()) return url;
    }
  }
  return {};
}

}  // namespace varnok::projects
