#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <csignal>

#include "prismark/draw/hd/hd_pack.h"
#include "prismark/scene/grass_map/grass_map.h"
#include "qor/app/float_guard.h"
#include "qor/base/binary_writer.h"
#include "qor/cvar/registry.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/display/display_mode.h"
#include "varnok/app/game_file_flags/game_file_flags.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"

namespace varnok {
namespace {

std::vector<uint8_t> ExecutableOf(uint32_t title) {
  qor::BinaryWriter file(std::endian::big);
  file.Text("XEX2");
  file.Zeros(16);
  for (const uint32_t word : {2u, 0x10100u, 0u, 0x40006u, 40u, 0u, 0u, 0u, title}) file.U32(word);
  return file.Take();
}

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
    EXPECT_EQ(DefaultGameDir(root / "saved", root / "bin"), root / c.chosen);
  }
}

TEST(GameFolder, ACutExecutableNamesNoTitle) {
  const test::TempDir dir;
  const std::vector<uint8_t> whole = ExecutableOf(kTitleId);
  for (size_t size = 0; size <= whole.size(); ++size) {
    EXPECT_EQ(install::XexTitleId(dir.Write("x", std::span(whole).first(size))),
              size == whole.size() ? kTitleId : 0);
  }
}

// The last source of these flags' values, after the settings file's.
TEST(GameFileFlags, HoldOverTheSavedValues) {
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
  volatile float zero = 0;
  feenableexcept(FE_DIVBYZERO);
  const volatile float quotient = 1 / zero;
  EXPECT_EQ(quotient, INFINITY);
  EXPECT_EQ(_MM_GET_EXCEPTION_MASK(), _MM_MASK_MASK);
  EXPECT_EXIT(std::raise(SIGFPE), testing::KilledBySignal(SIGFPE), "");
}

}  // namespace
}  // namespace varnok
