// Finds a repository's picture in its README or its page. Pure text rules.
#pragma once

#include <string>
#include <string_view>

#include "varnok/web/addresses.h"

namespace varnok::projects {

// A repository on the code-hosting service.
struct Repo {
  std::string owner;
  std::string name;
};

// In lower case; empty for anything but an HTTP(S) address.
std::string UrlHost(std::string_view url);
// The value of one tag's attribute, whose name is given in lower case; empty when it has none.
std::string HtmlAttr(std::string_view tag, std::string_view name);
// The page's "og:image" value, as written.
std::string OgImage(std::string_view html);

// The addresses of one repository. An empty branch means the default one.
class RepoLinks {
 public:
  RepoLinks(Repo repo, const WebAddresses& addresses = BuiltInAddresses())
      : repo_(std::move(repo)), addresses_(addresses) {}

  std::string RepoUrl() const;
  std::string RawBase(std::string_view branch) const;
  std::string SocialPreviewUrl() const;
  // Empty when the artwork table has no row for the repository.
  std::string ArtworkUrl() const;

  // An address from the README or the page as an absolute HTTPS one, of the file itself when `raw`;
  // empty when it cannot be used.
  std::string ResolveUrl(std::string_view branch, std::string_view address, bool raw) const;
  // The resolved address when a picture may be taken from it, else empty.
  std::string PictureUrl(std::string_view branch, std::string_view address) const;
  // The first such picture that is outside code blocks and is no icon.
  std::string FirstReadmeImage(std::string_view branch, std::string_view readme) const;

 private:
  bool IsAllowedImageHost(std::string_view url) const;
  bool IsBadgeOrVector(std::string_view url) const;
  std::string FirstImageOfLine(std::string_view branch, std::string_view line) const;

  Repo repo_;
  const WebAddresses& addresses_;
};

}  // namespace varnok::projects
