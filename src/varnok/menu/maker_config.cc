/*
 * Keeps the maker's texts, links and project cards in one constant table and turns a link into the
 * words a card shows. Pages get the table by reference, and its string views point to literals, so
 * both stay valid for the whole run. The check for a community link reads the table, while the
 * text helpers work on whatever link the caller passes.
 */
#include "varnok/menu/maker_config.h"

namespace varnok::menu {
namespace {

// The maker fills in the links; until then nothing is opened or fetched.
constexpr MakerConfig kMaker{
    .community_link = "",
    .featured = {.title = "Field Radio",
                 .description = "A small program that lists game servers and their players.",
                 .link = {}},
    .projects = {{
        {"Supply Depot", {}, "SD", 0xff3a5a78},
        {"Paper Maps", {}, "PM", 0xff2f6b52},
        {"Signal Flare", {}, "SF", 0xff2b3e9a},
        {"Night Watch", {}, "NW", 0xff5a3a2a},
        {"Tide Tables", {}, "TT", 0xff7a6a2a},
        {"Quartermaster", {}, "QM", 0xff2a6a7a},
        {"Morse Key", {}, "MK", 0xff4a4a4a},
        {"Field Kitchen", {}, "FK", 0xff2a5a3a},
        {"Compass Rose", {}, "CR", 0xff6a3a5a},
        {"Dispatch Rider", {}, "DR", 0xff3a3a6a},
        {"Sandbag", {}, "SB", 0xff4a6a8a},
        {"Lighthouse", {}, "LH", 0xff2a4a6a},
        {"Range Finder", {}, "RF", 0xff5a5a2a},
        {"Mess Hall", {}, "MH", 0xff3a6a4a},
    }},
    .foot = {.monogram = "VO",
             .title = "Varnok Ostrel",
             .description = "This port: its code and its releases.",
             .link_text = "THE SOURCE",
             .link = {}},
    .maker_name = "The Varnok Ostrel makers",
    .original_game = "Varnok, the console game, by its original developer and publisher",
    .not_endorsed =
        "Varnok Ostrel is not made, endorsed or supported by the console game's publisher or "
        "developer. No game files are included:",
    .renderer_credit = "Prismark, the native renderer, and the console GPU work it builds on",
};

}  // namespace

const MakerConfig& Maker() { return kMaker; }

std::string_view ShortLink(std::string_view link) {
  const size_t scheme = link.find("://");
  return scheme == link.npos ? link : link.substr(scheme + 3);
}

bool HasCommunityLink() { return !Maker().community_link.empty(); }

// Without a link the lead is dropped too, so the sentence about the missing invitation stands
// alone.
std::string CommunityText(std::string_view lead, std::string_view link) {
  if (link.empty()) return std::string(kNoCommunityLink);
  return std::string(lead).append(ShortLink(link));
}

}  // namespace varnok::menu
