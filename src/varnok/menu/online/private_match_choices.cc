// The custom match's nine choices: how the settings file keeps them and how the page edits them.
#include <algorithm>
#include <array>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/online/text_filter/text_filter.h"

namespace varnok::menu {
namespace {

// Turns the custom match's choices between three forms: strings in the settings file, the
// PrivateMatchChoices that the page edits, and the PrivateMatchOptions that a started match takes.
// Reading repairs the map and the tick rate, so the code after it works with values it knows.
// While editing, one function says which rows are shown, one says which of them take typing, and
// the others apply a step or typed text. The edit functions change just the choices passed to
// them; storing them is a separate call, which the caller makes after a change.
constexpr size_t kLongestName = 32;
constexpr size_t kLongestPassword = 24;
constexpr size_t kLongestPort = 5;

// Indexed by the map choice: the last title stands at kAllMaps, one past the real maps, which is
// why kMapNames and kMapShortNames have one entry fewer. All three lists must keep the same map
// order.
constexpr std::array<std::string_view, 5> kMapTitles{"WAKE ISLAND", "GUADALCANAL", "IWO JIMA",
                                                     "CORAL SEA", "ALL FOUR IN TURN"};
constexpr std::array<std::string_view, 4> kMapNames{"Wake Island", "Guadalcanal", "Iwo Jima",
                                                    "Coral Sea"};
constexpr std::array<std::string_view, 4> kMapShortNames{"wake", "guadalcanal", "iwo", "coral"};

std::string_view Bool(bool value) { return value ? "1" : "0"; }

// The accepted ranges are plain ASCII, so the cast to char in TypeIntoPrivateMatchRow loses
// nothing. A name may hold spaces (32); a password starts at 33 and may not.
bool Takes(int row, char32_t c) {
  if (c == '"' || c == '\\') return false;
  switch (row) {
    case kRowName:
      return c >= 32 && c <= 126;
    case kRowPassword:
      return c >= 33 && c <= 126;
    case kRowPort:
      return c >= '0' && c <= '9';
    default:
      return false;
  }
}

std::string* TextOf(PrivateMatchChoices& choices, int row) {
  switch (row) {
    case kRowName:
      return &choices.name;
    case kRowPassword:
      return &choices.password;
    case kRowPort:
      return &choices.port;
    default:
      return nullptr;
  }
}

size_t LongestOf(int row) {
  return row == kRowName ? kLongestName : row == kRowPassword ? kLongestPassword : kLongestPort;
}

}  // namespace

PrivateMatchChoices ReadPrivateMatchChoices(const Settings& settings) {
  // Any rate but 30 becomes 60, so a stored 128 is read as 60.
  const int tick = qor::LeadingInteger<int>(settings.View("private_match_tick", "60"));
  // A number out of range is pulled to the nearest choice, because the map is later used as an
  // index.
  return {.map = std::clamp(qor::LeadingInteger<int>(settings.View("private_match_map", "0")), 0,
                            kAllMaps),
          .upnp = !settings.Is("private_match_upnp", "0"),
          .lan = settings.Is("private_match_lan", "1"),
          .listed = settings.Is("private_match_listed", "1"),
          .name = settings.Get("private_match_name"),
          .port = settings.Get("private_match_port", "18300"),
          .password_on = settings.Is("private_match_password_on", "1"),
          .password = settings.Get("private_match_password"),
          .tick = tick == 30 ? 30 : 60};
}

void WritePrivateMatchChoices(const PrivateMatchChoices& choices, Settings& settings) {
  settings.Set("private_match_map", std::to_string(choices.map));
  settings.Set("private_match_upnp", Bool(choices.upnp));
  settings.Set("private_match_lan", Bool(choices.lan));
  settings.Set("private_match_listed", Bool(choices.listed));
  settings.Set("private_match_name", choices.name);
  settings.Set("private_match_port", choices.port);
  settings.Set("private_match_tick", std::to_string(choices.tick));
  settings.Set("private_match_password_on", Bool(choices.password_on));
  settings.Set("private_match_password", choices.password);
}

void LoadPrivateMatchChoices(GameMenu& menu) {
  menu.State<PrivateMatchState>().choices = ReadPrivateMatchChoices(menu.settings);
}

void SavePrivateMatchChoices(GameMenu& menu) {
  WritePrivateMatchChoices(menu.State<PrivateMatchState>().choices, menu.settings);
  menu.settings.Save();
}

// The order here is both the drawing order and the order in which up and down move. kRowNetwork
// must stay in the list in every case, since the page falls back to it when its focus is on a
// hidden row.
std::vector<int> ShownPrivateMatchRows(const PrivateMatchChoices& choices) {
  std::vector<int> rows{kRowName, kRowPasswordOn};
  if (choices.password_on) rows.push_back(kRowPassword);
  rows.insert(rows.end(), {kRowMap, kRowTick, kRowNetwork});
  if (!choices.lan) rows.insert(rows.end(), {kRowListed, kRowUpnp});
  rows.insert(rows.end(), {kRowPort, kRowHost});
  return rows;
}

// The port takes typing under the same condition as PrivateMatchOptionsOf uses it: on a LAN match
// or with UPnP off.
bool TypedPrivateMatchRow(const PrivateMatchChoices& choices, int row) {
  return row == kRowName || row == kRowPassword ||
         (row == kRowPort && (choices.lan || !choices.upnp));
}

// True means that a choice changed and the caller should save. The direction matters to the map
// alone; the other rows have two values, so either direction flips them.
bool StepPrivateMatchRow(PrivateMatchChoices& choices, int row, int step) {
  switch (row) {
    case kRowMap:
      // Adding the count of choices first keeps the sum from going negative: with four maps, a
      // step of -1 from 0 gives (0 - 1 + 5) % 5 = 4, all maps in turn.
      choices.map = (choices.map + step + kAllMaps + 1) % (kAllMaps + 1);
      return true;
    case kRowNetwork:
      choices.lan = !choices.lan;
      return true;
    case kRowListed:
      if (choices.lan) return false;
      choices.listed = !choices.listed;
      return true;
    case kRowUpnp:
      if (choices.lan) return false;
      choices.upnp = !choices.upnp;
      return true;
    case kRowTick:
      choices.tick = choices.tick == 60 ? 30 : 60;
      return true;
    case kRowPasswordOn:
      choices.password_on = !choices.password_on;
      return true;
    default:
      return false;
  }
}

void TypeIntoPrivateMatchRow(PrivateMatchChoices& choices, int row, std::u32string_view typed,
                             int backspaces) {
  std::string* text = TextOf(choices, row);
  if (!text || !TypedPrivateMatchRow(choices, row)) return;
  // Characters go in before the backspaces are applied, so "d" and one backspace in the same frame
  // leave "abc" as it was. A character that is refused or over the limit is dropped, and the rest
  // are still tried.
  for (const char32_t c : typed) {
    if (Takes(row, c) && text->size() < LongestOf(row)) *text += static_cast<char>(c);
  }
  for (int i = 0; i < backspaces && !text->empty(); ++i) text->pop_back();
}

std::string_view PrivateMatchMapTitle(int map) { return kMapTitles[std::clamp(map, 0, kAllMaps)]; }

std::string_view PrivateMatchMapName(int map) {
  return kMapNames[std::clamp(map, 0, kAllMaps - 1)];
}

PrivateMatchOptions PrivateMatchOptionsOf(const PrivateMatchChoices& choices,
                                          std::string_view player_name) {
  PrivateMatchOptions options;
  if (choices.map >= kAllMaps) {
    options.maps.assign(kMapShortNames.begin(), kMapShortNames.end());
  } else {
    options.maps.emplace_back(kMapShortNames[std::clamp(choices.map, 0, kAllMaps - 1)]);
  }
  options.upnp = choices.upnp;
  options.lan = choices.lan;
  // The fallback name is built before the filter runs, so a player's name in it is censored as
  // well.
  const std::string name = !choices.name.empty()  ? choices.name
                           : !player_name.empty() ? std::string(player_name) + "'s match"
                                                  : "Custom match";
  options.name = text_filter::Censor(name);
  // Switching the password off keeps its text in the choices but leaves it out of the match.
  options.password = choices.password_on ? choices.password : "";
  options.tick = choices.tick;
  options.listed = !choices.lan && choices.listed;
  if (choices.lan || !choices.upnp) {
    // HostPrivateMatch has Refusal check for 1024 to 65535 before it asks for these options, so
    // the number fits in 16 bits there. With UPnP on and no LAN, the options keep their own
    // default port.
    options.port = static_cast<uint16_t>(qor::LeadingInteger<int>(choices.port));
  }
  return options;
}

}  // namespace varnok::menu
