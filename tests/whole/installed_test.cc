// The folder that `cmake --install` makes, run as a player would run it.
#include <gmock/gmock.h>
#include <unistd.h>

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"
#include "tests/support/program/program.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;
using testing::IsSupersetOf;

// The id that a system gives the user who has no rights.
constexpr char kNobody[] = "65534";

std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(folder).native());
  }
  return files;
}

void Install(const fs::path& folder) {
  const std::optional<qor::ProcessResult> installed =
      qor::RunProcess({.arguments = {test::CMake(), "--install",
                                     fs::path(test::BinaryDir()).parent_path(), "--prefix", folder},
                       .capture_output = true,
                       .merge_errors = true});
  ASSERT_TRUE(installed);
  ASSERT_EQ(installed->exit_code, 0) << installed->output;
}

// Run by the test's own user, or by one without rights when the test has them all; either way
// from the root folder, with a home that the program may use.
qor::ProcessOptions AsPlayer(const fs::path& home, std::vector<std::string> arguments) {
  if (geteuid() == 0) {
    EXPECT_EQ(qor::RunProcess({{"chown", "-R", fmt::format("{0}:{0}", kNobody), home}})->exit_code,
              0);
    arguments.insert(arguments.begin(),
                     {"setpriv", "--reuid", kNobody, "--regid", kNobody, "--clear-groups", "--"});
  }
  std::vector<std::string> environment{"HOME=" + home.native()};
  for (std::string& inherited : qor::SnapshotEnv({"HOME", "LD_LIBRARY_PATH", "APPIMAGE"})) {
    environment.push_back(std::move(inherited));
  }
  return {.arguments = std::move(arguments),
          .environment = std::move(environment),
          .folder = "/",
          .capture_output = true,
          .merge_errors = true};
}

TEST(Installed, RunsFromAnyPlaceAsAUserWithoutRights) {
  const test::Installation game;
  game.Replace("game/sample.txt", "frames 2\n");
  const fs::path home = game / "home", folder = home / "varnok-ostrel";
  fs::permissions(game.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  Install(folder);
  EXPECT_THAT(
      FilesBelow(folder),
      IsSupersetOf({"varnok", "libqorruntime.so", "libqorgpu-vnnative.so", "libSDL3.so.0",
                    "data/shaders/varnok-shaders.list", "data/startup/zarn_studios.png",
                    "glyphs/xbox_series/a.png", "glyphs/keyboard/WASD.png", "licences/sdl3.txt",
                    "licences/imgui.txt", "licences/glslang.txt", "licences/spirv-tools.txt",
                    "licences/spirv-cross.txt", "licences/VulkanMemoryAllocator.txt"}));
  game.Write("home/varnok-ostrel/user/varnok-settings.txt", "launcher_setup = done\n");

  // Hidden, so that no message box waits for an answer to so early an end.
  const std::optional<qor::ProcessResult> run = qor::RunProcess(
      AsPlayer(home, {folder / "varnok", "--vn_launcher=false", "--window_start=hidden",
                      "--log_level=debug", "--game_data_root=" + (game / "game").native()}));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0) << run->output;
  EXPECT_THAT(run->output, HasSubstr("[prismark] renderer on"));
  EXPECT_THAT(run->output, HasSubstr("Quitting: the game's main thread ended"));
  EXPECT_THAT(game.Read("home/varnok-ostrel/user/varnok.log"), HasSubstr("sample: drew 2 frames"));
}

}  // namespace
