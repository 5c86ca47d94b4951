#include "varnok/steam/client.h"

#include <algorithm>
#include <array>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "varnok/steam/shortcut_list.h"

namespace varnok::steam {
namespace {

namespace fs = std::filesystem;

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kSteamIdDigits = 17;
// Subtracting this from a 17-digit Steam id gives the account number that names its "userdata"
// folder: 76561197960265828 gives 100.
constexpr uint64_t kFirstSteamId = 0x0110000100000000;

// Relative to the home folder.
constexpr std::array kSteamFolders{
    ".steam/steam",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
    "snap/steam/common/.local/share/Steam",
};

// One account's block of loginusers.vdf.
struct SignIn {
  std::string account;
  bool recent = false;
  uint64_t stamp = 0;
};

// The quoted numbers that follow a quoted key, which is given in lower case like the block.
std::vector<std::string_view> NumbersOf(std::string_view block, std::string_view quoted_key) {
  std::vector<std::string_view> numbers;
  // The search goes on one character after each hit, so a key whose value is not a quoted number
  // is passed over. The results are views into the block, which has to outlive them.
  for (size_t at = block.find(quoted_key); at != kNone; at = block.find(quoted_key, at + 1)) {
    std::string_view rest = qor::TrimStart(block.substr(at + quoted_key.size()));
    if (!qor::ConsumePrefix(rest, "\"")) continue;
    const size_t end = rest.find('"');
    if (end != kNone && qor::AllDigits(rest.substr(0, end))) numbers.push_back(rest.substr(0, end));
  }
  return numbers;
}

SignIn ReadSignIn(std::string_view steam_id, std::string_view block) {
  // A named copy, because the views from NumbersOf point into it.
  const std::string lower = qor::ToLower(block);
  const auto stamps = NumbersOf(lower, "\"timestamp\"");
  return {.account = std::to_string(qor::LeadingInteger<uint64_t>(steam_id) - kFirstSteamId),
          .recent = std::ranges::count(NumbersOf(lower, "\"mostrecent\""), "1") > 0,
          .stamp = stamps.empty() ? 0 : qor::LeadingInteger<uint64_t>(stamps.front())};
}

// Scans from quote to quote instead of parsing the whole format. A block counts when 17 digits in
// quotes are followed by an opening brace, and it ends at the first closing brace. With fewer than
// 17 characters left, the rest is empty and the test for the closing quote fails.
std::vector<SignIn> ReadSignIns(std::string_view text) {
  std::vector<SignIn> sign_ins;
  for (size_t quote; (quote = text.find('"')) != kNone;) {
    text.remove_prefix(quote + 1);
    const std::string_view steam_id = text.substr(0, kSteamIdDigits);
    std::string_view rest = text.substr(steam_id.size());
    if (!qor::AllDigits(steam_id) || !qor::ConsumePrefix(rest, "\"")) continue;
    rest = qor::TrimStart(rest);
    if (!qor::ConsumePrefix(rest, "{")) continue;
    const size_t end = rest.find('}');
    // An unclosed block ends the scan, and the sign-ins found so far are kept.
    if (end == kNone) break;
    sign_ins.push_back(ReadSignIn(steam_id, rest.substr(0, end)));
    text = rest.substr(end);
  }
  return sign_ins;
}

std::vector<std::string> AccountFolders(const fs::path& steam_root) {
  std::vector<std::string> accounts;
  for (const fs::path& entry : qor::ListFolder(steam_root / "userdata")) {
    const std::string name = entry.filename();
    if (qor::AllDigits(name) && name != "0" && qor::IsFolder(entry)) accounts.push_back(name);
  }
  return accounts;
}

std::vector<std::string> ChooseAccounts(const fs::path& steam_root) {
  const std::vector<std::string> folders = AccountFolders(steam_root);
  std::vector<SignIn> sign_ins =
      ReadSignIns(qor::ReadTextFile(steam_root / "config" / "loginusers.vdf").value_or(""));
  // A sign-in without a folder here has no place for a list. If none is left, as when
  // loginusers.vdf cannot be read, all account folders are used.
  std::erase_if(sign_ins, [&](const SignIn& s) { return !std::ranges::count(folders, s.account); });
  if (sign_ins.empty()) return folders;
  // Pairs compare their first part first, so a recent sign-in with stamp 100 beats another with
  // stamp 900.
  const auto rank = [](const SignIn& s) { return std::pair(s.recent, s.stamp); };
  return {std::ranges::max_element(sign_ins, {}, rank)->account};
}

bool ListHasShortcut(const fs::path& file, const fs::path& exe) {
  const auto bytes = qor::ReadFile(file);
  std::optional<Nodes> list = bytes ? ParseMap(*bytes) : std::nullopt;
  Node* shortcuts = list ? FindMember(*list, "shortcuts") : nullptr;
  return shortcuts && FindShortcut(shortcuts->children, exe);
}

void OpenLink(const char* link) { qor::StartDetached({{"xdg-open", link}}); }

}  // namespace

std::optional<Location> Locate() {
  const std::optional<std::string> home = qor::GetEnv("HOME");
  if (!home) return std::nullopt;
  for (const char* folder : kSteamFolders) {
    const fs::path root = fs::path(*home) / folder;
    if (!qor::IsFolder(root / "userdata")) continue;
    Location location{root, ChooseAccounts(root)};
    // The first folder with "userdata" decides. Later candidates are not tried, even when it holds
    // no account.
    if (location.accounts.empty()) break;
    return location;
  }
  return std::nullopt;
}

fs::path ShortcutsFile(const Location& location, const std::string& account) {
  return location.steam_root / "userdata" / account / "config" / "shortcuts.vdf";
}

bool HasShortcut(const Location& location) {
  const fs::path exe = ThisExe();
  // all_of is true for an empty list, hence the separate test.
  return !location.accounts.empty() && std::ranges::all_of(location.accounts, [&](auto& account) {
    return ListHasShortcut(ShortcutsFile(location, account), exe);
  });
}

// Inside an AppImage the program's own path lies in a mount that is gone after it exits, while
// APPIMAGE names the lasting file.
fs::path ThisExe() { return qor::GetNonEmptyEnv("APPIMAGE").value_or(qor::OwnExecutable()); }

std::string Utf8(const fs::path& path) { return path.native(); }

bool StartedFromSteam() {
  return qor::GetNonEmptyEnv("SteamGameId") || qor::GetNonEmptyEnv("SteamAppId");
}

bool SteamRunning() {
  return std::ranges::any_of(qor::ListFolder("/proc"), [](const fs::path& process) {
    // The kernel ends the name with a line break. Comparing the whole text keeps out longer names
    // such as "steamwebhelper".
    return qor::ReadTextFile(process / "comm") == "steam\n";
  });
}

void CloseSteam() { OpenLink("steam://exit"); }

void OpenSteam() { OpenLink("steam://open/games"); }

}  // namespace varnok::steam
