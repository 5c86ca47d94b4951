// The HD texture pack's import: the copy, its checks, its failures and what the menu does after.
#include "varnok/menu/settings/hd_import.h"

#include <signal.h>
#include <sys/resource.h>

#include "qor/cvar/registry.h"
#include "tests/support/scoped_state.h"
#include "tests/varnok/menu/settings/settings_test.h"
#include "varnok/app/info/folders.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

std::string Pack(size_t size) {
  std::string bytes(size, '\0');
  // Spread-out bytes, so that a block skipped, repeated or misplaced by the copy shows: bytes 4
  // and 5 come out as 0x78 and 0x17. The first four are then overwritten with the mark that the
  // copy checks for.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
  bytes.replace(0, 4, "VNHD");
  return bytes;
}

class HdImportTest : public SettingsTest {
 protected:
  fs::path destination() const { return HdPackPath(user_dir.path()); }
  fs::path part() const { return destination().string() + ".part"; }

  HdCopyResult Copy(const fs::path& source) {
    percents.clear();
    return CopyHdPack(source, destination(), [this](int percent) { percents.push_back(percent); });
  }

  std::vector<int> percents;
};

TEST_F(HdImportTest, ACopyInBlocksEqualsItsSource) {
  const std::string pack = Pack(20 << 20);
  EXPECT_EQ(Copy(user_dir.Write("big.vnhd", pack)), HdCopyResult::kImported);
  // The figures fit blocks of 8 MiB: 8/20 and 16/20 give 40 and 80. The last block would make 100,
  // but is reported as 99.
  EXPECT_THAT(percents, ElementsAre(40, 80, 99));
  // EXPECT_TRUE and not EXPECT_EQ, which would print the 20 MiB strings on a mismatch.
  EXPECT_TRUE(user_dir.Read(destination()) == pack);
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(HdImportTest, WhatIsNoPackCreatesNothing) {
  // One file is shorter than the four-byte mark, the other begins with a different one. The length
  // 8 is needed because a string_view made from the literal alone ends at the first zero byte.
  for (std::string_view bytes : {std::string_view("VNH"), std::string_view("DDS \0\0\0\0", 8)}) {
    EXPECT_EQ(Copy(user_dir.Write("odd.vnhd", bytes)), HdCopyResult::kNotAPack);
  }
  EXPECT_EQ(Copy(user_dir / "missing.vnhd"), HdCopyResult::kNotAPack);
  // The source is checked before the folder is made, so a wrong pick leaves not even an empty
  // folder.
  EXPECT_FALSE(fs::exists(destination().parent_path()));
}

TEST_F(HdImportTest, AFailedCopyKeepsTheOldPackAndLeavesNoPart) {
  const fs::path source = user_dir.Write("new.vnhd", Pack(3 << 20));
  // The rename cannot replace a folder that holds something.
  user_dir.Write("hd/varnok-hd.vnhd/keep", "x");
  EXPECT_EQ(Copy(source), HdCopyResult::kFailed);
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_EQ(user_dir.Read("hd/varnok-hd.vnhd/keep"), "x");
  fs::remove_all(destination());

  // A write beyond the file-size limit fails, rather than ending the process.
  user_dir.Write("hd/varnok-hd.vnhd", "VNHD old");
  rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  // Going over the limit raises SIGXFSZ, which ends a process by default; ignored, it leaves the
  // write to fail with an error. The 1 MiB soft limit stops the 3 MiB pack partway. Limit and
  // handler belong to the whole process, so both go back before the first check.
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 1 << 20;
  setrlimit(RLIMIT_FSIZE, &limited);
  const HdCopyResult result = Copy(source);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(result, HdCopyResult::kFailed);
  EXPECT_EQ(user_dir.Read("hd/varnok-hd.vnhd"), "VNHD old");
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(HdImportTest, APackPutInPlaceOutsideTheMenuShowsWithinASecond) {
  test::ManualClock clock;
  Open(kTabGraphics);
  EXPECT_EQ(Shown(kTabGraphics, "Import HD texture pack"), "None");
  user_dir.Write("hd/varnok-hd.vnhd", Pack(2 << 20));
  // The row looks for the pack at most once a second, so at 900 ms it still gives the old answer,
  // and at 1000 ms it looks again.
  clock.Advance(std::chrono::milliseconds(900));
  EXPECT_EQ(Shown(kTabGraphics, "Import HD texture pack"), "None");
  clock.Advance(std::chrono::milliseconds(100));
  EXPECT_EQ(Shown(kTabGraphics, "Import HD texture pack"), "2 MB imported");
  EXPECT_FALSE(Row(Rows(kTabGraphics), "HD textures").disabled);
}

TEST_F(HdImportTest, TheRowImportsOnceAndTheMenuSwitchesTheTexturesOn) {
  Open(kTabDisplay, "cvar.prismark_hd_textures = false\n");
  const fs::path source = user_dir.Write("pick.vnhd", Pack(9 << 20));
  std::vector<PickerAnswer> answers;
  // Replaces the file dialog with one that only stores the answer function, so the test decides
  // when the picker closes and with what path.
  menu->State<HdImporter>().picker = [&](qor::ui::Window*, PickerAnswer answer) {
    answers.push_back(std::move(answer));
  };
  EXPECT_EQ(Shown(kTabGraphics, "Import HD texture pack"), "None");
  EXPECT_TRUE(Row(Rows(kTabGraphics), "HD textures").disabled);

  // Nothing picked.
  Row(Rows(kTabGraphics), "Import HD texture pack").action();
  ASSERT_EQ(answers.size(), 1u);
  answers[0]({});
  ui.RunFrames();
  EXPECT_TRUE(log.Has("VN launcher: a file picker closed (nothing picked)"));
  EXPECT_FALSE(fs::exists(destination()));

  Row(Rows(kTabGraphics), "Import HD texture pack").action();
  Row(Rows(kTabGraphics), "Import HD texture pack").action();
  // One answer is from the closed picker and one from the open one; the second press added none.
  ASSERT_EQ(answers.size(), 2u) << "one picker at a time";
  answers[1](source);
  for (int frame = 0; frame < 10000 && !TakeHdImportDone(*menu); ++frame) ui.RunFrames();
  EXPECT_EQ(Shown(kTabGraphics, "Import HD texture pack"), "Imported: on at the next start");
  // The frame takes the done flag itself, so give it one of its own.
  menu->State<HdImporter>().hd_import->done = true;
  ui.RunFrames();
  EXPECT_EQ(Saved("cvar.prismark_hd_textures"), "true");
  EXPECT_TRUE(user_dir.Read(destination()) == user_dir.Read(source));
  EXPECT_TRUE(log.Has("VN settings: HD texture pack imported from"));
  EXPECT_FALSE(Row(Rows(kTabGraphics), "HD textures").disabled);
}

}  // namespace
}  // namespace varnok::menu
