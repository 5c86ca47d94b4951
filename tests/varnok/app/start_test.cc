#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>

#include "qor/base/file.h"
#include "tests/support/program/program.h"

namespace varnok {
namespace {

using test::Installation;
using test::Program;
using testing::HasSubstr;

constexpr char kLaunched[] = "The game has been launched";

TEST(Start, AServerNeedsNoDisplayOrGpuAndDerivesNoFolders) {
  const Installation installation;
  for (const char* teardown : {"QOR_FULL_TEARDOWN=0", "QOR_FULL_TEARDOWN=1"}) {
    Program server(installation, {"--server"}, {"DISPLAY=", "VK_ICD_FILENAMES=/none", teardown});
    ASSERT_TRUE(server.WaitFor(kLaunched));
    EXPECT_EQ(server.Close(), 0);
    EXPECT_THAT(server.output(), HasSubstr("Quitting: SIGTERM asked the program to end"));
  }
  EXPECT_FALSE(qor::IsFolder(installation.user_dir()));
}

// Without a display nothing would show the launcher, which would wait unseen for the player. A
// hidden window, as the tests and a server have it, may show nothing.
TEST(Start, AClientWhoseWindowCannotShowEndsSayingWhy) {
  const Installation installation;
  Program client(installation, {}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(client.Wait(), 1);
  EXPECT_THAT(client.output(),
              testing::AllOf(HasSubstr("could not start: the window and its presentation could "
                                       "not be set up"),
                             HasSubstr("Nothing can be shown in the window"),
                             HasSubstr("There is no display here")));

  Program hidden(installation, {"--window_start=hidden", "--vn_launcher=false"},
                 {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_TRUE(hidden.WaitFor(kLaunched));
  EXPECT_EQ(hidden.Close(), 0);
}

TEST(Start, AClientKeepsItsLogInTheUserFolderAndEndsWithItsWindow) {
  const Installation installation;
  for (const char* teardown : {"QOR_FULL_TEARDOWN=0", "QOR_FULL_TEARDOWN=1"}) {
    Program client(installation, {"--vn_launcher=false"}, {teardown});
    ASSERT_TRUE(client.WaitFor(kLaunched));
    EXPECT_EQ(client.Close(), 0);
    // As the desktop closes the window at its end.
    EXPECT_THAT(installation.Read("bin/user/varnok.log"),
                HasSubstr("Quitting: SIGTERM asked the program to end"));
  }
}

// A folder named on the command line that holds no game, or a file named in its place, is said to,
// and the game files step, which asks for the game, says it too. (A folder that cannot be read is
// the rules' case: the superuser, who may run these, reads every folder.)
TEST(Start, AGameFolderWithoutTheGameIsSaidToHaveNone) {
  const Installation installation;
  installation.Write("empty/a file", "");
  const struct {
    std::string folder;
    std::string said;
  } kCases[] = {
      {(installation / "empty").native(),
       fmt::format("There is no game in {}, which --game_data_root names: it holds no default.xex.",
                   (installation / "empty").native())},
      {(installation / "missing").native(),
       fmt::format("There is no folder {}, which --game_data_root names.",
                   (installation / "missing").native())},
      {(installation / "empty/a file").native(),
       fmt::format("There is no folder {}, which --game_data_root names: it is a file.",
                   (installation / "empty/a file").native())},
  };
  for (const auto& c : kCases) {
    Program client(installation, {"--game_data_root=" + c.folder});
    ASSERT_TRUE(client.WaitFor("VN launcher: page files"));
    EXPECT_EQ(client.Count(c.said), 1);
    EXPECT_EQ(client.Close(), 0);
  }
}

TEST(Start, TheEndOfTheGamesMainThreadIsNoError) {
  const Installation installation;
  installation.Replace("game/sample.txt", "frames 1\n");
  installation.Replace("bin/user/varnok-settings.txt", "launcher_setup = done\n");
  for (const char* teardown : {"QOR_FULL_TEARDOWN=0", "QOR_FULL_TEARDOWN=1"}) {
    // Hidden, so that no message box waits for an answer to so early an end.
    Program client(installation, {"--vn_launcher=false", "--window_start=hidden"}, {teardown});
    EXPECT_EQ(client.Wait(), 0);
    EXPECT_THAT(client.output(),
                HasSubstr("Quitting: the game's main thread ended (Execution complete)"));
  }
}

TEST(Start, TheShaderSelfTestRunsInPlaceOfTheGame) {
  const Installation installation;
  Program program(installation, {}, {"PMX_SHADER_TEST=1"});
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_THAT(program.output(), HasSubstr("[prismark] shader self-test: 0 of 10 failed"));
}

TEST(Start, EachFailedStepSaysWhatIsWrong) {
  using Spoil = void (*)(const Installation&);
  const struct {
    Spoil spoil;
    const char* option;
    const char* variable;
    const char* reason;
    const char* advice;
  } kCases[] = {
      {[](const Installation& i) { i.Write("bin/varnok.toml", "\nlog_level ="); }, "--no-server",
       "A=", "could not start: the environment could not be set up", "varnok.toml, line 2"},
      {[](const Installation& i) { i.Write("bin/user", "a file"); }, "--no-server",
       "A=", "could not start: the environment could not be set up", "--user_data_root"},
      {[](const Installation&) {}, "--no-server", "VK_ICD_FILENAMES=/none",
       "could not start: the window and its presentation could not be set up", "Vulkan driver"},
      {[](const Installation& i) { qor::RemoveFile(i / "bin/libqorgpu-vnnative.so"); }, "--server",
       "A=", "the window and its presentation could not be set up", "Install the program again"},
      {[](const Installation& i) {
         i.Replace("game/default.xex", i.Read("game/default.xex") + "x");
       },
       "--server", "A=", "the runtime could not be set up", "--game_data_root"},
      {[](const Installation&) {}, "--server", "QOR_TEST_FAIL_LAUNCH=1",
       "the game's module did not launch", "QOR_TEST_FAIL_LAUNCH"},
      {[](const Installation& i) { i.Replace("game/sample.txt", "stray_jump\n"); }, "--no-server",
       "A=", "could not start: the game's code could not go on", "leads to no label"},
  };
  for (const auto& c : kCases) {
    const Installation installation;
    c.spoil(installation);
    Program program(installation, {c.option, "--window_start=hidden", "--vn_launcher=false"},
                    {c.variable});
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_THAT(program.output(), testing::AllOf(HasSubstr(c.reason), HasSubstr(c.advice)));
  }
}

// Each row adds the next source of flag values to those of the row before, and shows it holding
// over them: through where the log goes and whether the native renderer runs. "@" stands for the
// installation's folder.
TEST(Start, EachSourceOfAFlagHoldsOverTheSourcesBeforeIt) {
  constexpr char kRendererOn[] = "[prismark] renderer on";
  const struct {
    const char* source;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* config_file;
    const char* settings_file;
    // Where the log goes, if anywhere, and a line that it holds.
    const char* log;
    const char* line;
    bool renderer;
  } kCases[] = {
      {"default", {"--server"}, {}, nullptr, nullptr, nullptr, nullptr, false},
      {"command line",
       {"--server", "--log_file", "@/line"},
       {},
       nullptr,
       nullptr,
       "line",
       kLaunched,
       false},
      {"environment",
       {"--server", "--log_file=@/line"},
       {"QOR_LOG_FILE=@/variable"},
       nullptr,
       nullptr,
       "variable",
       kLaunched,
       false},
      // The user folder and the renderer, from the paths, over an environment that says otherwise.
      {"path hook",
       {"--vn_launcher=false"},
       {"QOR_PRISMARK=false"},
       nullptr,
       nullptr,
       "bin/user/varnok.log",
       kLaunched,
       true},
      {"configuration file",
       {"--vn_launcher=false"},
       {"QOR_LOG_FILE=@/variable"},
       "prismark = false\nlog_file = '@/file'\n",
       nullptr,
       "file",
       kLaunched,
       false},
      // The plug-in's name is the program's own whatever the file says.
      {"settings file",
       {"--vn_launcher=false"},
       {},
       "prismark = false\n",
       "cvar.prismark = true\ncvar.gpu_plugin = elsewhere\n",
       "bin/user/varnok.log",
       "GPU plug-in vnnative",
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    const Installation installation;
    const auto in_place = [&](std::string text) {
      for (size_t at; (at = text.find('@')) != text.npos;) text.replace(at, 1, installation.path());
      return text;
    };
    std::vector<std::string> arguments, environment;
    std::ranges::transform(c.arguments, std::back_inserter(arguments), in_place);
    std::ranges::transform(c.environment, std::back_inserter(environment), in_place);
    if (c.config_file) installation.Write("bin/varnok.toml", in_place(c.config_file));
    if (c.settings_file) installation.Write("bin/user/varnok-settings.txt", c.settings_file);

    Program program(installation, arguments, environment);
    ASSERT_TRUE(program.WaitFor(kLaunched));
    program.Close();
    EXPECT_EQ(program.output().find(kRendererOn) != std::string::npos, c.renderer);
    if (c.log) {
      EXPECT_THAT(installation.Read(c.log), HasSubstr(c.line));
    } else {
      EXPECT_FALSE(qor::IsFolder(installation.user_dir()));
    }
  }
}

// A mistyped flag ends the start, as it would otherwise be passed over unseen; a plug-in's flag is
// known only once the plug-in has loaded. The configuration file's unknown names stay silent.
TEST(Start, AFlagThatTheCommandLineMistypesEndsTheStart) {
  const Installation installation;
  installation.Write("bin/varnok.toml", "no_such_setting = 1\n");
  const struct {
    const char* option;
    const char* says;
  } kCases[] = {
      {"--game-data-root=/nowhere",
       "There is no flag --game-data-root; the nearest is --game_data_root."},
      {"--no_such_flag", "There is no flag --no_such_flag; the nearest is --"},
  };
  for (const auto& c : kCases) {
    Program program(installation, {c.option, "--window_start=hidden", "--vn_launcher=false"});
    EXPECT_EQ(program.Wait(), 2);
    EXPECT_THAT(program.output(),
                testing::AllOf(HasSubstr("could not start: the command line names a flag that "
                                         "does not exist"),
                               HasSubstr(c.says)));
  }
  Program program(installation, {"--vulkan_dynamic_rendering=true", "--window_start=hidden",
                                 "--vn_launcher=false"});
  EXPECT_TRUE(program.WaitFor(kLaunched));
  EXPECT_EQ(program.Close(), 0);
}

TEST(Start, ARestartAddsToTheLogOfTheRunThatStartedIt) {
  const Installation installation;
  constexpr char kEarlierLine[] = "VN restart: started again";
  for (const auto& [variable, kept] :
       {std::pair{"QOR_LOG_CONTINUE=1", true}, std::pair{"QOR_LOG_CONTINUE=", false}}) {
    installation.Write("log", std::string(kEarlierLine) + "\n");
    Program server(installation, {"--server", "--log_file", installation / "log"}, {variable});
    ASSERT_TRUE(server.WaitFor(kLaunched));
    server.Close();
    const std::string log = installation.Read("log");
    EXPECT_EQ(log.starts_with(kEarlierLine), kept) << variable;
    EXPECT_THAT(log, HasSubstr(kLaunched));
  }
}

TEST(Start, HelpListsTheFlagsByCategory) {
  const Installation installation;
  Program program(installation, {"--help"});
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_THAT(program.output(), HasSubstr("\nPaths\n  --cache_root=\n"));
}

}  // namespace
}  // namespace varnok
