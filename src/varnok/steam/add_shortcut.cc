/*
 * Puts the program into the shortcut list of each chosen Steam account, together with its artwork.
 * AddShortcut works out the start command once, and AddToAccount then reads an account's list,
 * finds or creates the entry, completes it, writes the pictures and saves the list. The app id
 * links these steps, since it names the picture files and selects the entry's Steam Input setting.
 * Pictures come before the save because the icon's path goes into the entry.
 */
#include "varnok/steam/add_shortcut.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/steam/shortcut_list.h"
#include "varnok/steam/steam_input.h"
#include "varnok/web/http.h"
#include "varnok/web/picture.h"

namespace varnok::steam {
namespace {

namespace fs = std::filesystem;

constexpr char kIconSuffix[] = "_icon.png";
// In the order of WebAddresses::steam_art.
constexpr std::array<const char*, 5> kArt{"p.png", ".png", "_hero.png", "_logo.png", kIconSuffix};
constexpr std::array kKeep{"--user_data_root=", "--game_data_root=", "--cache_root="};
constexpr int kArtTimeoutMs = 20000;

std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

// What an entry says of how the program is started.
struct Launch {
  // Must stay the first member: members are initialised in order of declaration, and the next two
  // are built from it.
  fs::path exe = ThisExe();
  std::string exe_text = Quoted(Utf8(exe));
  std::string start_dir = Quoted(Utf8(exe.parent_path()));
  std::string options = LaunchOptions(qor::OwnArguments());
};

bool WriteAtomically(const fs::path& file, std::span<const uint8_t> bytes) {
  return qor::WriteFileAtomic(file, bytes, ".vn-new");
}

bool BackUpAndReplace(const fs::path& file, std::span<const uint8_t> bytes) {
  std::error_code ignored;
  // A failed copy does not stop the write, as when the file does not exist yet. The backup is
  // overwritten each time, so it holds the state before the latest replacement, not the first one.
  fs::copy_file(file, file.native() + ".vn-backup", fs::copy_options::overwrite_existing, ignored);
  return WriteAtomically(file, bytes);
}

bool DisableSteamInput(const fs::path& config_folder, uint32_t app_id) {
  const fs::path file = config_folder / "localconfig.vdf";
  const std::optional<std::string> before = qor::ReadTextFile(file);
  const auto after = before ? WithSteamInputOff(*before, app_id) : std::nullopt;
  // Text that already has the setting counts as success without a write, which also leaves the
  // earlier backup alone.
  return after && (after == before || BackUpAndReplace(file, qor::AsBytes(*after)));
}

// The account's list, with a "shortcuts" map in it. Only a file that does not exist starts anew.
std::optional<Nodes> ReadList(const fs::path& file) {
  const auto bytes = qor::ReadFile(file);
  // errno has to be read before another call can change it. Treating an unreadable file as a new
  // one would replace the player's list with a single entry.
  if (!bytes && errno != ENOENT) return std::nullopt;
  std::optional<Nodes> list = bytes ? ParseMap(*bytes) : Nodes{};
  if (!list) return std::nullopt;
  if (!FindMember(*list, "shortcuts")) list->push_back(Node::Map("shortcuts"));
  if (FindMember(*list, "shortcuts")->type != Node::Type::kMap) return std::nullopt;
  return list;
}

// Gives one more than the highest numeric key: "0", "1" and "5" lead to "6", and an empty list to
// "0". The sum is 64 bits wide so that the highest 32-bit key does not wrap to 0.
std::string NextKey(const Nodes& entries) {
  uint64_t next = 0;
  for (const Node& entry : entries) {
    if (const auto key = qor::ParseInteger<uint32_t>(entry.key)) {
      next = std::max(next, uint64_t{*key} + 1);
    }
  }
  return std::to_string(next);
}

Nodes NewEntry(const Launch& launch) {
  return {
      Node::Integer("appid", ShortcutAppId(launch.exe_text, kProductName)),
      Node::String("appname", kProductName),
      Node::String("exe", launch.exe_text),
      Node::String("StartDir", launch.start_dir),
      Node::String("icon"),
      Node::String("ShortcutPath"),
      Node::String("LaunchOptions", launch.options),
      Node::Integer("IsHidden"),
      Node::Integer("AllowDesktopConfig", 1),
      Node::Integer("AllowOverlay", 1),
      Node::Integer("OpenVR"),
      Node::Integer("Devkit"),
      Node::String("DevkitGameID"),
      Node::Integer("DevkitOverrideAppID"),
      Node::Integer("LastPlayTime"),
      Node::String("FlatpakAppID"),
      Node::String("sortas"),
      Node::Map("tags"),
  };
}

std::string_view TextOf(Nodes& entry, std::string_view key) {
  const Node* member = FindMember(entry, key);
  return member ? std::string_view(member->text) : "";
}

// Fills in what an entry lacks, leaves the rest as Steam or the player set it, and gives its app
// id.
uint32_t CompleteEntry(Nodes& entry, const Launch& launch) {
  // This pointer and the name below point into the entry, so the id is worked out before push_back
  // can move the members. A stored id is kept even if the path or name would now give another,
  // because pictures are filed under it.
  const Node* stored = FindMember(entry, "appid");
  const bool has_id = stored && stored->type == Node::Type::kInteger;
  const std::string_view name = TextOf(entry, "appname");
  const uint32_t app_id =
      has_id ? stored->number : ShortcutAppId(launch.exe_text, name.empty() ? kProductName : name);
  if (!has_id) entry.push_back(Node::Integer("appid", app_id));

  // Unquoted first, so that a bare pair of quotes counts as empty too.
  if (Unquote(TextOf(entry, "StartDir")).empty()) SetString(entry, "StartDir", launch.start_dir);
  if (!launch.options.empty() && TextOf(entry, "LaunchOptions").empty()) {
    SetString(entry, "LaunchOptions", launch.options);
  }
  return app_id;
}

int WritePictures(const fs::path& grid, uint32_t app_id, const std::vector<ArtPiece>& pictures,
                  Nodes& entry) {
  int written = 0;
  for (const ArtPiece& picture : pictures) {
    const fs::path file = grid / fmt::format("{}{}", app_id, picture.suffix);
    // A picture that did not download leaves an earlier file in the grid folder as it is. The
    // entry's icon changes only once its file is written.
    if (picture.bytes.empty() || !WriteAtomically(file, picture.bytes)) continue;
    ++written;
    if (picture.suffix == kIconSuffix) SetString(entry, "icon", Utf8(file));
  }
  return written;
}

AddResult AddToAccount(const Location& location, const std::string& account, const Launch& launch,
                       const std::vector<ArtPiece>& pictures) {
  const fs::path file = ShortcutsFile(location, account);
  const fs::path grid = file.parent_path() / "grid";
  qor::CreateFolders(grid);
  std::optional<Nodes> list = ReadList(file);
  if (!list) {
    return {.message =
                "Steam's list of non Steam games couldn't be read, so it was left as it is."};
  }

  Nodes& entries = FindMember(*list, "shortcuts")->children;
  Node* entry = FindShortcut(entries, launch.exe);
  const bool added = !entry;
  // The key is worked out before the list grows. The pointer stays good because nothing below adds
  // another entry.
  if (added) entry = &entries.emplace_back(Node::Map(NextKey(entries), NewEntry(launch)));
  const uint32_t app_id = CompleteEntry(entry->children, launch);
  const int written = WritePictures(grid, app_id, pictures, entry->children);
  if (!BackUpAndReplace(file, WriteMap(*list))) {
    return {.message = "Steam's list of non Steam games couldn't be saved."};
  }

  // A failure here shows only in the log, since the shortcut itself is already saved.
  const bool input_off = DisableSteamInput(file.parent_path(), app_id);
  QOR_LOG_INFO("VN Steam: {} {} for account {} (app {}, {} artwork pictures, Steam Input {})",
               added ? "added" : "updated", Utf8(launch.exe), account, app_id, written,
               input_off ? "off" : "not changed");
  return {.ok = true, .added = added, .pictures = written};
}

}  // namespace

std::string LaunchOptions(std::span<const std::string> arguments) {
  std::vector<std::string> pieces;
  for (std::string_view argument : arguments) {
    for (const char* prefix : kKeep) {
      if (!qor::ConsumePrefix(argument, prefix)) continue;
      // The argument now holds just the value, so "--cache_root=/data/c/" becomes
      // --cache_root="/data/c". Trimming also keeps a final backslash from standing right before
      // the closing quote.
      pieces.push_back(prefix + Quoted(qor::TrimEnd(argument, "/\\")));
      break;
    }
  }
  return fmt::to_string(fmt::join(pieces, " "));
}

std::vector<ArtPiece> DownloadArt(const WebAddresses& addresses) {
  std::vector<ArtPiece> pieces;
  for (size_t i = 0; i < kArt.size(); ++i) {
    ArtPiece& piece = pieces.emplace_back(ArtPiece{kArt[i], addresses.steam_art[i]});
    // A reply can succeed and still be something other than a picture, hence the PNG check. The
    // piece stays in the list with no bytes, and WritePictures passes over it.
    if (!HttpGet(piece.url, piece.bytes, nullptr, nullptr, kArtTimeoutMs) || !IsPng(piece.bytes)) {
      QOR_LOG_WARN("VN Steam: artwork {} did not download", piece.url);
      piece.bytes.clear();
    }
  }
  return pieces;
}

AddResult AddShortcut(const Location& location, const std::vector<ArtPiece>& pictures) {
  const Launch launch;
  if (launch.exe.empty()) return {.message = "The port's own file wasn't found."};
  // Starts at the full number of pictures so that the minimum below works: accounts with 5 and 3
  // give 3.
  AddResult result{.ok = true, .pictures = kArt.size()};
  for (const std::string& account : location.accounts) {
    const AddResult one = AddToAccount(location, account, launch, pictures);
    result = {one.ok, result.added || one.added, std::min(result.pictures, one.pictures),
              one.message};
    // Accounts handled before the failure keep their changes.
    if (!result.ok) break;
  }
  return result;
}

}  // namespace varnok::steam
