/*
 * Converts the favourite and recent servers between their one-line values and lists, and reads the
 * typed direct address. Favourites and RecentServers split a stored value; ToggledFavourite and
 * WithRecent take such a list and return the joined line for the caller to store, as nothing here
 * writes settings. The separators have no escape, so a favourite key that holds the list's
 * separator is refused, while a server's name has them blanked.
 */
#include "varnok/menu/online/saved_servers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "qor/base/text.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {
namespace {

constexpr char kSeparator = ';';
constexpr char kNameEnd = '|';

std::vector<std::string> Pieces(std::string_view value, bool need_name_end) {
  std::vector<std::string> pieces;
  for (const std::string_view piece : qor::Split(value, kSeparator)) {
    if (!piece.empty() && (!need_name_end || qor::Contains(piece, "|"))) pieces.emplace_back(piece);
  }
  return pieces;
}

// A name with the separators of the list made blanks, cut at a character to fit.
std::string StorableName(std::string_view name, size_t room) {
  std::string storable = qor::BlankControls(name);
  std::ranges::replace(storable, kSeparator, ' ');
  std::ranges::replace(storable, kNameEnd, ' ');
  if (storable.size() <= room) return storable;
  // storable[room] exists, as the text is longer than room. Stepping back off UTF-8 continuation
  // bytes keeps a character whole: with room 5 and a two-byte character at 4, the cut is 4.
  size_t cut = room;
  while (cut > 0 && (static_cast<uint8_t>(storable[cut]) & 0xC0) == 0x80) --cut;
  return storable.substr(0, cut);
}

}  // namespace

std::vector<std::string> Favourites(const Settings& settings) {
  return Pieces(settings.View(kFavouritesKey), /*need_name_end=*/false);
}

std::vector<std::string> RecentServers(const Settings& settings) {
  return Pieces(settings.View(kRecentKey), /*need_name_end=*/true);
}

FavouriteChange ToggledFavourite(const std::vector<std::string>& favourites, std::string_view key) {
  std::vector<std::string> keys = favourites;
  const auto known = std::ranges::find(keys, key);
  FavouriteChange change{.added = known == keys.end()};
  if (change.added) {
    if (key.empty() || qor::Contains(key, ";") || qor::BlankControls(key) != key) return change;
    keys.emplace_back(key);
  } else {
    keys.erase(known);
  }
  // Removing the last key gives an empty string, which is a value to store, unlike the unset value
  // of a refusal.
  std::string value = fmt::format("{}", fmt::join(keys, ";"));
  if (value.size() > kLongestFavourites) return change;
  change.value = std::move(value);
  return change;
}

std::string WithRecent(const std::vector<std::string>& recent, std::string_view name,
                       std::string_view typed) {
  const std::string suffix = fmt::format("|{}", typed);
  // The min keeps the unsigned subtraction from wrapping; a 15-byte suffix leaves 385 for the
  // name.
  std::string value = StorableName(name, kLongestRecent - std::min(kLongestRecent, suffix.size()));
  value += suffix;
  for (const std::string& entry : recent) {
    if (RecentAddress(entry) == typed) continue;
    // Stops rather than skips, so no older entry is kept once a newer one did not fit; the 1 is
    // for the separator.
    if (value.size() + 1 + entry.size() > kLongestRecent) break;
    value += kSeparator;
    value += entry;
  }
  return value;
}

std::string_view RecentName(std::string_view entry) { return entry.substr(0, entry.find('|')); }

std::string_view RecentAddress(std::string_view entry) {
  const size_t end = entry.find('|');
  return end == entry.npos ? std::string_view() : entry.substr(end + 1);
}

bool IsDirectTextCharacter(char32_t character) {
  return character < 128 && (qor::IsLetter(static_cast<char>(character)) ||
                             qor::IsDigit(static_cast<char>(character)) || character == '-' ||
                             character == '.' || character == ':');
}

std::optional<DirectTarget> ParseDirectText(std::string_view text) {
  DirectTarget target{.host = std::string(text)};
  if (const size_t colon = text.rfind(':'); colon != text.npos) {
    target.host = text.substr(0, colon);
    target.port_given = true;
    const std::string_view digits = text.substr(colon + 1);
    int64_t port = 0;
    // Stopping past 65535 prevents overflow on long input: 99999 becomes 65536 and is refused
    // below, as is the 0 of a bare colon.
    for (size_t i = 0; i < digits.size() && qor::IsDigit(digits[i]) && port <= 65535; ++i)
      port = port * 10 + (digits[i] - '0');
    target.port = static_cast<int>(std::min<int64_t>(port, 65536));
  }
  if (target.host.empty() || target.port < 1 || target.port > 65535) return std::nullopt;
  return target;
}

}  // namespace varnok::menu
