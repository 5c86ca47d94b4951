/*
 * Checks the rules by which the application picks its game folder, explains a bad one, sets the
 * flags for game files, reads display modes and survives floating-point faults. Most cases are
 * tables of inputs and expected results. The folder tests build small executables with
 * ExecutableOf in temporary folders, so they need no real game. Flags, the cache folder and the
 * float guard belong to the whole process, so those tests set what they depend on first.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <csignal>

#include "prismark/draw/hd/hd_pack.h"
#include "prismark/scene/grass_map/grass_map.h"
#include "qor/app/float_guard.h"
#include "qor/base/binary_writer.h"
#include "qor/cvar/registry.h"
#include "tests/support/own_process.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/display/display_mode.h"
#include "varnok/app/game_file_flags/game_file_flags.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Builds the smallest file from which these tests read a title, in big-endian order. The magic and
// zeros take 20 bytes and the first five words 20 more, so the last four words begin at byte 40,
// the value of the fifth word. The title fills bytes 52 to 55, the end of the file.
std::vector<uint8_t> ExecutableOf(uint32_t title) {
  qor::BinaryWriter file(std::endian::big);
  file.Text("XEX2");
  file.Zeros(16);
  for (const uint32_t word : {2u, 0x10100u, 0u, 0x40006u, 40u, 0u, 0u, 0u, title}) file.U32(word);
  return file.Take();
}

// A saved folder with another title is passed over. "varnok-game" is the answer when "game" holds
// another title, even if it does not exist yet, but a "game" whose title reads as 0 is still
// chosen.
TEST(GameFolder, IsTheSavedOneElseOneBelowThePlayersRoot) {
  constexpr uint32_t kOther = 0x11111111, kUnreadable = 0;
  const struct {
    std::map<std::string, uint32_t> games;
    const char* chosen;
  } kCases[] = {
      {{}, "game"},
      {{{"saved", kTitleId}, {"game", kTitleId}}, "saved"},
      {{{"saved", kOther}}, "game"},
      {{{"game", kOther}}, "varnok-game"},
      {{{"varnok-game", kTitleId}}, "varnok-game"},
      {{{"game", kUnreadable}, {"varnok-game", kTitleId}}, "game"},
  };
  for (const auto& c : kCases) {
    const test::TempDir root;
    for (const auto& [folder, title] : c.games)
      root.Write(folder + "/default.xex", ExecutableOf(title));
    EXPECT_EQ(DefaultGameDir(root / "saved", root.path()), root / c.chosen);
    // A root of "bin" gives the same folder as its parent does.
    EXPECT_EQ(DefaultGameDir(root / "saved", root / "bin"), root / c.chosen);
  }
}

TEST(GameFolder, ACutExecutableNamesNoTitle) {
  const test::TempDir dir;
  const std::vector<uint8_t> whole = ExecutableOf(kTitleId);
  // The title is the last word, so even a file one byte short has to give 0.
  for (size_t size = 0; size <= whole.size(); ++size) {
    EXPECT_EQ(install::XexTitleId(dir.Write("x", std::span(whole).first(size))),
              size == whole.size() ? kTitleId : 0);
  }
}

// The superuser reads any folder, so a user without rights looks at them where the test has all
// rights.
TEST(GameFolder, AProbeTellsAFolderThatCannotBeReadFromOneWithoutTheGame) {
  using Found = install::FolderProbe::Found;
  // Rights that are dropped here would otherwise stay dropped for the tests that follow.
  test::RunInOwnProcess([] {
    const test::TempDir root;
    const std::vector<uint8_t> ours = ExecutableOf(kTitleId);
    root.Write("game/default.xex", ours);
    root.Write("empty/a file", "");
    root.Write("locked/default.xex", ours);
    root.Write("unlisted/a file", "");
    root.Write("unlisted game/default.xex", ours);
    root.Write("file", "");
    const struct {
      const char* folder;
      fs::perms perms;
      Found found;
    } kCases[] = {
        {"game", fs::perms(0755), Found::kExecutable},
        {"empty", fs::perms(0755), Found::kNoExecutable},
        {"locked", fs::perms::none, Found::kUnreadable},
        // Looked into, but not listed: a package in it would be missed.
        {"unlisted", fs::perms::owner_exec, Found::kUnreadable},
        {"unlisted game", fs::perms::owner_exec, Found::kExecutable},
        {"file", fs::perms(0644), Found::kNoFolder},
        {"missing", fs::perms::none, Found::kNothing},
    };
    for (const auto& c : kCases) {
      // The modes are set while the test still has its rights; "missing" has nothing to set them
      // on.
      if (c.found != Found::kNothing) fs::permissions(root / c.folder, c.perms);
    }
    ASSERT_TRUE(test::DropRights(root.path())) << "no user without rights";
    for (const auto& c : kCases) {
      const install::FolderProbe probe = install::ProbeFolder(root / c.folder);
      EXPECT_EQ(probe.found, c.found) << c.folder;
      EXPECT_EQ(probe.error == std::errc::permission_denied, c.found == Found::kUnreadable)
          << c.folder;
    }
    // Emptying a folder takes the right to list, enter and write it, so these get it back before
    // root goes out of scope.
    for (const char* folder : {"locked", "unlisted", "unlisted game"}) {
      fs::permissions(root / folder, fs::perms(0755));
    }
  });
}

TEST(GameFolder, OneThatTheCommandLineNamesAndCannotServeSaysWhy) {
  using Found = install::FolderProbe::Found;
  // The probes are made by hand, so no /g has to exist. The text in brackets is the error code's
  // own message.
  const struct {
    install::FolderProbe probe;
    const char* said;
  } kCases[] = {
      {{Found::kExecutable}, ""},
      {{Found::kNoExecutable},
       "There is no game in /g, which --game_data_root names: it holds no default.xex."},
      {{Found::kNothing}, "There is no folder /g, which --game_data_root names."},
      {{Found::kNoFolder}, "There is no folder /g, which --game_data_root names: it is a file."},
      {{Found::kUnreadable, std::make_error_code(std::errc::permission_denied)},
       "The folder /g, which --game_data_root names, could not be read (Permission denied)."},
  };
  for (const auto& c : kCases) EXPECT_EQ(GameDirProblem("/g", c.probe), c.said);
}

// The last source of these flags' values, after the settings file's.
TEST(GameFileFlags, HoldOverTheSavedValues) {
  // The saved pack gives way only when an imported one exists, while the grass file's path is set
  // even though no such file is there.
  for (const bool imported : {false, true}) {
    const test::TempDir root;
    if (imported) root.Write("user/hd/varnok-hd.vnhd", "pack");
    SetCacheDir(root / "cache");
    qor::cvar::SetFlagByName("prismark_hd_pack", "saved.vnhd");
    qor::cvar::SetFlagByName("native_grass_textures", "saved.bin");
    SetGameFileFlags(root / "user");
    EXPECT_EQ(FLAGS_prismark_hd_pack.Get(),
              imported ? (root / "user/hd/varnok-hd.vnhd").native() : "saved.vnhd");
    EXPECT_EQ(FLAGS_native_grass_textures.Get(), root / "cache/extracted/vegetation-2.bin");
  }
}

TEST(DisplayMode, ReadsAndWritesItsText) {
  // A missing rate becomes 0, and 59.96 comes back as 60 while 59.94 is kept. A width of 320
  // passes and 319 does not.
  const std::pair<const char*, const char*> kCases[] = {{"1920x1080@59.94", "1920x1080@59.94"},
                                                        {"1920x1080@59.96", "1920x1080@60"},
                                                        {"320x200", "320x200@0"},
                                                        {"319x200", "none"},
                                                        {"640x16385", "none"},
                                                        {"desktop", "none"},
                                                        {"", "none"}};
  for (const auto& [text, value] : kCases) {
    const std::optional<DisplayMode> mode = ParseDisplayMode(text);
    EXPECT_EQ(mode ? mode->Value() : "none", value);
  }
}

TEST(FloatGuard, MasksAFloatingPointFaultAndLeavesOthersFatal) {
  qor::InstallFloatExceptionGuard();
  // Being volatile keeps the division at run time, where the unmasked exception raises SIGFPE.
  // Once the guard has masked it, the division completes with infinity.
  volatile float zero = 0;
  feenableexcept(FE_DIVBYZERO);
  const volatile float quotient = 1 / zero;
  EXPECT_EQ(quotient, INFINITY);
  EXPECT_EQ(_MM_GET_EXCEPTION_MASK(), _MM_MASK_MASK);
  // A raised SIGFPE comes from no float operation, so it must still kill. EXPECT_EXIT runs it in a
  // child process, which leaves the test itself alive.
  EXPECT_EXIT(std::raise(SIGFPE), testing::KilledBySignal(SIGFPE), "");
}

}  // namespace
}  // namespace varnok
