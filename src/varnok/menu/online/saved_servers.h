// The favourite and recent servers that the settings file keeps, and the address that the player
// types for direct connect. Each value is one line of the settings file, which has no escapes, so
// what a stranger named is made safe before it is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
class Settings;
}

namespace varnok::menu {

inline constexpr std::string_view kFavouritesKey = "favourite_servers";
inline constexpr std::string_view kRecentKey = "recent_servers";
inline constexpr size_t kLongestFavourites = 1000;
inline constexpr size_t kLongestRecent = 400;
inline constexpr size_t kLongestDirectText = 64;
inline constexpr int kDefaultGamePort = 18300;

// The keys of the favourite servers, in order.
std::vector<std::string> Favourites(const Settings& settings);
// "name|address" entries, newest first.
std::vector<std::string> RecentServers(const Settings& settings);

struct FavouriteChange {
  // The new value; empty when the key cannot be kept (it would not fit, or holds the separator).
  std::optional<std::string> value;
  bool added = false;
};
// Takes the key out when it is there, else adds it.
FavouriteChange ToggledFavourite(const std::vector<std::string>& favourites, std::string_view key);

// The recent list with that server first and no other entry for the same typed address; the
// oldest entries go whole when it would be too long.
std::string WithRecent(const std::vector<std::string>& recent, std::string_view name,
                       std::string_view typed);
// The parts of a recent entry.
std::string_view RecentName(std::string_view entry);
std::string_view RecentAddress(std::string_view entry);

// Letters, digits, '-', '.' and ':'.
bool IsDirectTextCharacter(char32_t character);

struct DirectTarget {
  std::string host;
  int port = kDefaultGamePort;
  bool port_given = false;
};
// Empty for an empty host or a port outside 1 to 65535.
std::optional<DirectTarget> ParseDirectText(std::string_view text);

}  // namespace varnok::menu
