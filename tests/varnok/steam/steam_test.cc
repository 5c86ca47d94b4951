/*
 * Checks how the program adds itself to Steam: Locate finds Steam's folder and accounts under
 * HOME, AddShortcut edits the files of those accounts, and WithSteamInputOff changes a settings
 * text. The fixture gives each of its tests a home folder of its own and points HOME and APPIMAGE
 * at made-up places, so the order is to write the files, call Locate, then AddShortcut with its
 * result. Python's vdf module reads what was written, so a mistake shared by the C++ reader and
 * writer still shows.
 */
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/python.h"
#include "tests/support/wait.h"
#include "tests/support/web/http_server.h"
#include "varnok/steam/add_shortcut.h"
#include "varnok/steam/steam_input.h"

namespace varnok::steam {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// The constructor's body runs after the members are built, so it can use config_ although that
// stands further down. The strings below build on each other, so root_ has to stay before config_
// and config_ before list_. Account 5 is the one that each test starts with.
class Steam : public testing::Test {
 protected:
  Steam() { qor::CreateFolders(home_ / config_); }

  test::TempDir home_;
  test::ScopedEnv home_variable_{"HOME", home_.path()};
  test::ScopedEnv app_image_{"APPIMAGE", "/games/Varnok.AppImage"};
  const std::string root_ = ".local/share/Steam/";
  const std::string config_ = root_ + "userdata/5/config/";
  const std::string list_ = config_ + "shortcuts.vdf";
};

TEST_F(Steam, AddsOneEntryWithPicturesAndLeavesTheOthersAlone) {
  // The float, the 64-bit number and the nested tags are value types that have to survive the edit
  // byte for byte. The keys decide the new entry's key: it becomes 8, one past 7, and the
  // oversized 99999999999 is passed over.
  const std::string before = test::RunPython(
      "import sys, vdf; sys.stdout.buffer.write(vdf.binary_dumps({'shortcuts': {"
      "'7': {'Exe': '\"/bin/other\"', 'f': 1.5, 'q': vdf.UINT_64(9), 'tags': {'0': 'x'}},"
      "'99999999999': {}}}))");
  home_.Write(list_, before);
  home_.Write(config_ + "localconfig.vdf", "\"UserLocalConfigStore\"\n{\n}\n");
  test::HttpServer server;
  // These eight bytes are the PNG signature, and they are enough to count as a picture. Of the
  // five addresses below, three give it, one gives other text and one is not served, hence the
  // count of 3 pictures.
  server.Serve("png", "\x89PNG\r\n\x1A\n");
  server.Serve("text", "not a picture");
  const auto art =
      DownloadArt({.steam_art = {server.Url("png"), server.Url("text"), server.Url("none"),
                                 server.Url("png"), server.Url("png")}});
  const Location location = Locate().value();
  EXPECT_FALSE(HasShortcut(location));

  const AddResult first = AddShortcut(location, art);
  EXPECT_TRUE(first.ok && first.added && HasShortcut(location));
  EXPECT_EQ(first.pictures, 3);
  const std::string after = home_.Read(list_);
  // The list ends with two end markers, one for "shortcuts" and one for the outermost map.
  // Everything before them has to stay as it was, with the new entry put in between.
  EXPECT_TRUE(after.starts_with(before.substr(0, before.size() - 2)));
  EXPECT_EQ(home_.Read(list_ + ".vn-backup"), before);
  // The app id is the CRC-32 of the quoted program path followed by the name, with the top bit
  // set. The list holds it as a signed number: a CRC of 1 gives 2147483649, stored as -2147483647.
  // The pictures' names and the key in localconfig.vdf use the unsigned form.
  test::RunPython(R"(
import os, sys, vdf, zlib
os.chdir(sys.argv[1])
entry = vdf.binary_loads(open('shortcuts.vdf', 'rb').read())['shortcuts']['8']
app = zlib.crc32(b'"/games/Varnok.AppImage"Varnok Ostrel') | 1 << 31
assert len(entry) == 18 and entry['appid'] == app - (1 << 32) and entry['StartDir'] == '"/games"'
assert os.path.samefile(entry['icon'], f'grid/{app}_icon.png') and os.path.exists(f'grid/{app}p.png')
apps = vdf.load(open('localconfig.vdf'))['UserLocalConfigStore']['apps']
assert apps == {str(app): {'UseSteamControllerConfig': '0'}})",
                  {home_ / config_});

  // Adding again has to find the first entry and write nothing different, or each call would leave
  // another copy in the player's library.
  const AddResult second = AddShortcut(location, art);
  EXPECT_TRUE(second.ok && !second.added);
  EXPECT_EQ(home_.Read(list_), after);
}

TEST_F(Steam, CompletesAnEntryThatThePlayerMade) {
  // The suffix s keeps the zero bytes, at which a plain literal would end. The literal is split
  // before "0" because that digit would otherwise join the \0 before it as one octal escape. Here
  // \0 opens a map, \1 starts a text and \10, which is 8, closes a map.
  home_.Write(list_,
              "\0shortcuts\0\0"
              "0\0\1AppName\0Mine\0\1EXE\0/games/./Varnok.AppImage\0"
              "\1startdir\0\"\"\0\10\10\10"s);
  // The unquoted path with "/./" still counts as this program, and keys match in any case. The
  // player's name, path and spelling of keys stay; the start folder that holds only a pair of
  // quotes is filled in, and the missing app id is computed from the tidied, quoted path with the
  // name "Mine".
  EXPECT_FALSE(AddShortcut(*Locate(), {}).added);
  test::RunPython(R"(
import sys, vdf, zlib
app = zlib.crc32(b'"/games/Varnok.AppImage"Mine') | 1 << 31
assert vdf.binary_loads(open(sys.argv[1], 'rb').read())['shortcuts'] == {'0': {'AppName': 'Mine',
    'EXE': '/games/./Varnok.AppImage', 'startdir': '"/games"', 'appid': app - (1 << 32)}})",
                  {home_ / list_});
}

TEST_F(Steam, TellsOfEachAccountWhetherItsEntryWasAddedOrUpdated) {
  const std::string other = root_ + "userdata/6/config/shortcuts.vdf";
  // Account 6 already has an entry without an app id, while account 5 has no list at all. With no
  // loginusers.vdf to choose between them, both are handled, and added is true although only one
  // of them gained an entry.
  home_.Write(other,
              "\0shortcuts\0\0"
              "0\0\1exe\0\"/games/Varnok.AppImage\"\0\10\10\10"s);
  const test::LogCapture log;
  const AddResult result = AddShortcut(*Locate(), {});
  EXPECT_TRUE(result.ok && result.added);
  EXPECT_TRUE(log.Has("VN Steam: added /games/Varnok.AppImage for account 5"));
  EXPECT_TRUE(log.Has("VN Steam: updated /games/Varnok.AppImage for account 6"));
}

TEST_F(Steam, LeavesAListThatItCannotReadAsItIs) {
  const std::string good = "\0shortcuts\0\10\10"s;
  // Among these are a list that lacks its last end marker, one with a byte after its end, and one
  // where "shortcuts" is a text and not a map. In the 200000 zero bytes each pair opens one more
  // nameless map, 100000 deep, which would exhaust the stack of a reader that recursed without a
  // limit.
  for (const std::string& list : {good.substr(0, good.size() - 1), good + "x", ""s, "\4k\0\10"s,
                                  "\1shortcuts\0x\0\10"s, std::string(200000, '\0')}) {
    home_.Write(list_, list);
    EXPECT_THAT(AddShortcut(*Locate(), {}).message, testing::HasSubstr("couldn't be read"));
    EXPECT_EQ(home_.Read(list_), list);
  }
  // A link to itself cannot be opened, not even by root.
  qor::RemoveFile(home_ / list_);
  std::filesystem::create_symlink("shortcuts.vdf", home_ / list_);
  EXPECT_FALSE(AddShortcut(*Locate(), {}).ok);
  // Saving by renaming a new file over the list would have turned the link into a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(home_ / list_));
}

TEST_F(Steam, ChoosesTheAccountThatSignedInLast) {
  // None of these but "6" is an account: "0" is passed over and "x7" is no number.
  for (const char* name : {"0", "6", "x7"}) qor::CreateFolders(home_ / root_ / "userdata" / name);
  const auto accounts = [&](const char* five, const char* six) {
    // Doubled braces come out of fmt as single ones. A 64-bit Steam id less 76561197960265728 is
    // the account number, so the three ids are accounts 5, 6 and 7. Account 7 is marked as the
    // most recent but has no folder, so it must not be chosen.
    home_.Write(root_ + "config/loginusers.vdf",
                fmt::format(R"("users" {{ "76561197960265733" {{ {} }} "76561197960265734"
                               {{ {} }} "76561197960265735" {{ "MostRecent" "1" }} }})",
                            five, six));
    return Locate()->accounts;
  };
  EXPECT_THAT(Locate()->accounts, ElementsAre("5", "6"));
  EXPECT_THAT(accounts("", ""), ElementsAre("5"));
  // The most recent mark outweighs a time stamp, and its key matches in any case.
  EXPECT_THAT(accounts(R"("Timestamp" "9")", R"("mostrecent" "1")"), ElementsAre("6"));
  // Time stamps compare as numbers; as text, "9" would come after "10".
  EXPECT_THAT(accounts(R"("Timestamp" "9")", R"("Timestamp" "10")"), ElementsAre("6"));
  // A time stamp too large for a number must not win, so the 1 of account 5 does.
  EXPECT_THAT(accounts(R"("Timestamp" "1")", R"("Timestamp" "999999999999999999999")"),
              ElementsAre("5"));
}

TEST_F(Steam, TakesTheFirstInstallPlaceThatHasAccounts) {
  EXPECT_EQ(Locate()->steam_root, home_ / ".local/share/Steam");
  // A place earlier in the search order wins once it has "userdata", but without an account in
  // it Steam counts as not found.
  qor::CreateFolders(home_ / ".steam/steam/userdata/0");
  EXPECT_EQ(Locate(), std::nullopt);
  // Only the exact name "0" is passed over, so "00" makes this place usable.
  qor::CreateFolders(home_ / ".steam/steam/userdata/00");
  const std::optional<Location> location = Locate();
  ASSERT_TRUE(location);
  EXPECT_EQ(location->steam_root, home_ / ".steam/steam");
  EXPECT_THAT(location->accounts, ElementsAre("00"));
  const test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(Locate(), std::nullopt);
}

TEST_F(Steam, SeesARunningClient) {
  // The link lets a harmless program run under the name "steam". It sleeps for 1000 seconds so
  // that it is still there while the wait below looks for it.
  std::filesystem::create_symlink("/bin/sleep", home_ / "steam");
  const auto client = qor::ChildProcess::Start({{home_ / "steam", "1000"}});
  EXPECT_TRUE(test::WaitUntil(SteamRunning));
}

TEST(SteamLaunchOptions, PassOnlyTheFoldersOn) {
  // Only the two folder options are kept. Their values are quoted because of spaces, and slashes
  // at the end are dropped: "/a b//" becomes "/a b".
  EXPECT_EQ(LaunchOptions({{"--cache_root=/a b//", "--server", "--user_data_root=u"}}),
            R"(--cache_root="/a b" --user_data_root="u")");
}

TEST(SteamInput, ChangesAsLittleAsItCan) {
  // In these texts ' stands for a double quote, R for the root's key and S for the setting's.
  const auto expand = [](std::string_view text) {
    // The order matters. S goes first, because the text put in for R contains a capital S, and the
    // quotes go last, because both inserted texts bring their own.
    return qor::ReplaceAll(qor::ReplaceAll(qor::ReplaceAll(text, "S", "'UseSteamControllerConfig'"),
                                           "R", "'UserLocalConfigStore'"),
                           "'", "\"");
  };
  // In turn: a value is replaced where it stands, with spacing and comment kept; a map under the
  // setting's name is no value, so a setting is added after it; an escaped quote does not end a
  // text; and an "apps" inside another map does not count, so a new one is added to the root with
  // the file's own line ends.
  const std::pair<const char*, const char*> kCases[] = {
      {"R{'Apps'{'7'{S  '2'//c\n}}}", "R{'Apps'{'7'{S  '0'//c\n}}}"},
      {"R{'apps'{'7'{S{}\n\t\t}}}", "R{'apps'{'7'{S{}\n\t\t\tS\t\t'0'\n\t\t}}}"},
      {"R{'a\\'' 'b' 'apps'{}}", "R{'a\\'' 'b' 'apps'{\n\t\t'7'\n\t\t{\n\t\t\tS\t\t'0'\n\t\t}\n}}"},
      {"R\r\n{'x'{'apps'{}}\r\n}",
       "R\r\n{'x'{'apps'{}}\r\n\t'apps'\r\n\t{\r\n\t\t'7'\r\n\t\t{\r\n\t\t\tS\t\t'0'\r\n\t\t}"
       "\r\n\t}\r\n}"},
  };
  for (const auto& [before, after] : kCases)
    EXPECT_EQ(WithSteamInputOff(expand(before), 7), expand(after));
  // For a text that is cut short, has a bracket too many, holds a bare word or has another root,
  // no result is given, so a caller has nothing wrong to write.
  for (const char* text : {"", "R{", "R{}}", "R{word}", "R{'a\\", "'other'{}"}) {
    EXPECT_FALSE(WithSteamInputOff(expand(text), 7)) << text;
  }
}

TEST(SteamInput, LeavesAFileThatSteamReadsWithTheSettingAdded) {
  const std::string root =
      "\"UserLocalConfigStore\"\n{\n\t\"friends\"\n\t{\n\t\t\"x\"\t\t\"1\"\n\t}\n";
  const std::string apps = "\t\"apps\"\n\t{\n\t\t\"5\"\n\t\t{\n\t\t}\n";
  const std::string app = "\t\t\"7\"\n\t\t{\n\t\t\t\"Playtime\"\t\t\"3\"\n";
  // Each of the first four files already holds one level more: no apps, apps without 7, 7 without
  // the setting, and the setting with another value and spelling.
  const std::string kFiles[] = {
      root + "}\n",
      root + apps + "\t}\n}\n",
      root + apps + app + "\t\t}\n\t}\n}\n",
      root + apps + app + "\t\t\t\"usesteamcontrollerconfig\"\t\t\"2\"\n\t\t}\n\t}\n}\n",
      // Steam puts no bracket beside another element, but an editor may.
      "\"UserLocalConfigStore\"\n{\n\t\"apps\"\t{ }\n}\n",
  };
  const test::TempDir dir;
  std::vector<std::string> files;
  for (const std::string& file : kFiles) {
    for (const std::string& text : {file, qor::ReplaceAll(file, "\n", "\r\n")}) {
      // The name is taken before the two additions, so a pair shares its number: 0, 2, 4 and so
      // on. The script relies on the files alternating between before and after.
      const std::string name = std::to_string(files.size());
      files.push_back(dir.Write(name + ".before", text));
      files.push_back(dir.Write(name + ".after", WithSteamInputOff(text, 7).value_or("")));
    }
  }
  // Python's reader stands in for Steam's; a file that it cannot read holds nothing but the apps.
  test::RunPython(R"(
import sys, vdf
for before, after in zip(sys.argv[1::2], sys.argv[2::2]):
    before, after = open(before, newline='').read(), open(after, newline='').read()
    crlf = '\r\n' in before
    assert after.replace('\r\n', '').count('\n' if crlf else '\r') == 0, after
    try:
        wanted = vdf.loads(before)
    except Exception:
        wanted = {'UserLocalConfigStore': {}}
    app = wanted['UserLocalConfigStore'].setdefault('apps', {}).setdefault('7', {})
    app.pop('usesteamcontrollerconfig', None)
    got = vdf.loads(after)
    setting = [k for k in got['UserLocalConfigStore']['apps']['7'] if k.lower() == 'usesteamcontrollerconfig']
    app[setting[0]] = '0'
    assert got == wanted, (after, got, wanted))",
                  files);
}

}  // namespace
}  // namespace varnok::steam
