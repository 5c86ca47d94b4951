// The web addresses that the program knows. Those built in lie under the reserved domain .invalid,
// so a build contacts no service until its maker fills them in.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

struct WebAddresses {
  // Steam's tall and wide library pictures, the banner, the logo and the icon.
  std::array<std::string, 5> steam_art;
  // Pictures on the artwork site, by repository name.
  std::vector<std::pair<std::string, std::string>> project_artwork;
  // The code-hosting service, without a closing slash.
  std::string code_site;
  std::string raw_content;
  std::string card_images;
  // The only hosts that a picture named by a README or a page is taken from.
  std::vector<std::string> picture_hosts;
  std::vector<std::string> badge_hosts;
};

const WebAddresses& BuiltInAddresses();

}  // namespace varnok
