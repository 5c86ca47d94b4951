/*
 * Builds the table of web addresses on the first call and gives every caller the same read-only
 * object.
 */
#include "varnok/web/addresses.h"

namespace varnok {

// The static is initialised once even when threads race to it, and it is const afterwards, so
// readers need no lock. The pictures in `steam_art` go by position, so their order must stay.
// Sites carry their scheme, while the host lists hold bare names.
const WebAddresses& BuiltInAddresses() {
  // Never destroyed: detached workers read it.
  static const WebAddresses& addresses = *new WebAddresses{
      .steam_art = {"https://artwork.invalid/grid/tall.png",
                    "https://artwork.invalid/grid/wide.png", "https://artwork.invalid/hero.png",
                    "https://artwork.invalid/logo.png", "https://artwork.invalid/icon.png"},
      .project_artwork = {},
      .code_site = "https://code.invalid",
      .raw_content = "https://raw.code.invalid",
      .card_images = "https://cards.code.invalid",
      .picture_hosts = {"code.invalid", "raw.code.invalid", "cards.code.invalid",
                        "proxy.code.invalid", "objects.code.invalid", "avatars.code.invalid",
                        "user-images.code.invalid", "repository-images.code.invalid",
                        "private-user-images.code.invalid"},
      .badge_hosts = {"badges.invalid", "build-status.invalid", "coverage.invalid",
                      "downloads.invalid", "chat.invalid", "chat-widget.invalid"},
  };
  return addresses;
}

}  // namespace varnok
