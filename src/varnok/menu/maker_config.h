// What the program's maker configures: the community link, the projects shown on the projects page
// and the credit lines that name people and projects. One table in maker_config.cc holds it all.
// An empty link opens nothing and an empty repository fetches no picture.
#pragma once

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

namespace varnok::menu {

// A repository on the code-hosting service. Empty names make no link.
struct ProjectLink {
  std::string_view account;
  std::string_view repository;
};

struct FeaturedProject {
  std::string_view title;
  std::string_view description;
  ProjectLink link;
};

struct ProjectCard {
  std::string_view title;
  ProjectLink link;
  // Two or three capitals, shown while the picture is not cached.
  std::string_view monogram;
  ImU32 tile;
};

struct FootProject {
  std::string_view monogram;
  std::string_view title;
  std::string_view description;
  // Shown at the strip's right end.
  std::string_view link_text;
  ProjectLink link;
};

inline constexpr size_t kProjectCount = 14;

struct MakerConfig {
  // The invitation to the players' community server.
  std::string_view community_link;
  FeaturedProject featured;
  std::array<ProjectCard, kProjectCount> projects;
  FootProject foot;
  // Credit lines that the maker words.
  std::string_view maker_name;
  std::string_view original_game;
  std::string_view not_endorsed;
  std::string_view renderer_credit;
};

const MakerConfig& Maker();

// What a page says in place of the community link where this build has none.
inline constexpr std::string_view kNoCommunityLink =
    "No community invitation is set in this build.";
// This build has an invitation to the community server, which a page may offer to open.
bool HasCommunityLink();

// The community link without its scheme, as cards show it.
std::string_view ShortLink(std::string_view link);
// What a community card says: `lead` and the short form of `link`, or, without a link, that this
// build has none.
std::string CommunityText(std::string_view lead, std::string_view link);

}  // namespace varnok::menu
