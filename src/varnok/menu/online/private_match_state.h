// The custom match page's choices and the match that this PC hosts, as the page, the frame's steps
// and the pause page's field report share them. UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "varnok/online/private_match/private_match.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {

class GameMenu;

// The map choice that stands for all four in turn.
inline constexpr int kAllMaps = 4;

struct PrivateMatchChoices {
  int map = 0;
  bool upnp = true;
  bool lan = false;
  bool listed = false;
  std::string name;
  std::string port;
  bool password_on = false;
  std::string password;
  int tick = 60;
};

struct PrivateMatchState {
  PrivateMatchChoices choices;
  // A row kind of the page.
  int focus = 0;
  // Red on the page while it is not empty.
  std::string message;
  // A match was started here, and the player has joined it.
  bool hosting = false;
  bool own_match = false;
  double hosting_since = 0;
  double status_read_at = -100;
  PrivateMatchStatus status;
  // When the field report last copied the match's address.
  double address_copied_at = -100;
};

// The choices as the settings file holds them, with the rules for what it may hold.
PrivateMatchChoices ReadPrivateMatchChoices(const Settings& settings);
void WritePrivateMatchChoices(const PrivateMatchChoices& choices, Settings& settings);

void LoadPrivateMatchChoices(GameMenu& menu);
void SavePrivateMatchChoices(GameMenu& menu);
// Builds the options and asks for the match; a refusal lands in the page's message.
void HostPrivateMatch(GameMenu& menu);

// The player hosts a match on this PC and plays in it.
bool HostsPrivateMatch(GameMenu& menu);

}  // namespace varnok::menu

namespace varnok::menu {

// The rows of the page, by kind.
enum PrivateMatchRow {
  kRowMap = 0,
  kRowName = 1,
  kRowNetwork = 2,
  kRowListed = 3,
  kRowUpnp = 4,
  kRowPort = 5,
  kRowHost = 6,
  kRowTick = 7,
  kRowPasswordOn = 8,
  kRowPassword = 9,
};

// The rows that the choices show, in their order.
std::vector<int> ShownPrivateMatchRows(const PrivateMatchChoices& choices);
// Whether the row takes typing as the choices stand.
bool TypedPrivateMatchRow(const PrivateMatchChoices& choices, int row);
// What left or right does to the row; false when it changes nothing.
bool StepPrivateMatchRow(PrivateMatchChoices& choices, int row, int step);
// Takes the frame's typed characters and Backspace into a text row.
void TypeIntoPrivateMatchRow(PrivateMatchChoices& choices, int row, std::u32string_view typed,
                             int backspaces);

// "WAKE ISLAND" to "ALL FOUR IN TURN", and the maps' names as the game and the pictures know them.
std::string_view PrivateMatchMapTitle(int map);
std::string_view PrivateMatchMapName(int map);

// What hosting is started with.
PrivateMatchOptions PrivateMatchOptionsOf(const PrivateMatchChoices& choices,
                                          std::string_view player_name);

}  // namespace varnok::menu
