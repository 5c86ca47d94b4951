// The real program runs the sample's island for a fixed number of frames, and its home page with
// the title behind it, on the system's software driver and on the newer one, and as a dedicated
// server for a fixed number of ticks with players knocking all the while: once warm, its memory,
// open descriptors and threads stay flat.
#include <dirent.h>
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/newer_driver.h"
#include "tests/support/online/registry.h"
#include "tests/support/program/program.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/wait.h"
#include "varnok/app/info/version.h"
#include "varnok/online/net/server_datagrams.h"

namespace {

using test::Program;

// What a process holds at one moment.
struct Usage {
  int64_t resident_kib = 0;
  int descriptors = 0;
  int threads = 0;
};

int64_t StatusField(std::string_view status, std::string_view name) {
  for (std::string_view line : qor::Split(status, '\n')) {
    if (qor::ConsumePrefix(line, name)) {
      return qor::LeadingInteger<int64_t>(qor::TrimStart(line.substr(1)));
    }
  }
  return -1;
}

int Descriptors(pid_t process) {
  return static_cast<int>(qor::ListFolder(fmt::format("/proc/{}/fd", process)).size());
}

Usage UsageOf(pid_t process) {
  const std::string status =
      qor::ReadTextFile(fmt::format("/proc/{}/status", process)).value_or("");
  return {.resident_kib = StatusField(status, "VmRSS"),
          .descriptors = Descriptors(process),
          .threads = static_cast<int>(StatusField(status, "Threads"))};
}

// How far each measure may rise once warm: a little memory for the allocator's own caching and
// the driver's, and one descriptor and one thread for a worker that comes and goes.
constexpr int64_t kResidentSlackKib = 24 * 1024;
constexpr int kDescriptorSlack = 1;
constexpr int kThreadSlack = 1;

// How far the measure rises above its lowest earlier value, at most. A fall, such as the
// allocator giving memory back, is no leak.
template <typename Measure>
auto Rise(const std::vector<Usage>& samples, Measure measure) {
  auto lowest = std::invoke(measure, samples.front());
  decltype(lowest) rise = 0;
  for (const Usage& usage : samples) {
    lowest = std::min(lowest, std::invoke(measure, usage));
    rise = std::max(rise, std::invoke(measure, usage) - lowest);
  }
  return rise;
}

std::string Table(const std::vector<Usage>& samples) {
  std::string table = "resident KiB, descriptors, threads:\n";
  for (const Usage& usage : samples) {
    table += fmt::format("{} {} {}\n", usage.resident_kib, usage.descriptors, usage.threads);
  }
  return table;
}

// Under AddressSanitizer freed memory waits in a quarantine of a few hundred megabytes before it
// is reused, so the resident size rises for a long while without any leak; there the leak check
// at the program's end stands in for the memory bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeIsMeaningful = false;
#else
constexpr bool kResidentSizeIsMeaningful = true;
#endif

// The samples after the first `warm_up` stay within the slack.
void ExpectFlat(const std::vector<Usage>& samples, size_t warm_up) {
  fmt::print("{}", Table(samples));
  ASSERT_GT(samples.size(), warm_up + 2);
  const std::vector<Usage> warm(samples.begin() + static_cast<ptrdiff_t>(warm_up), samples.end());
  if (kResidentSizeIsMeaningful) {
    EXPECT_LE(Rise(warm, &Usage::resident_kib), kResidentSlackKib);
  }
  EXPECT_LE(Rise(warm, &Usage::descriptors), kDescriptorSlack);
  EXPECT_LE(Rise(warm, &Usage::threads), kThreadSlack);
}

// Takes a sample each time the program logs `report` once more, `count` times, beginning after the
// `earlier` reports that it has logged before.
std::vector<Usage> SampleAtReports(const Program& program, std::string_view report, int count,
                                   int earlier = 0) {
  std::vector<Usage> samples;
  for (int i = earlier + 1; i <= earlier + count; ++i) {
    if (!program.WaitFor(report, i)) {
      ADD_FAILURE() << "report " << i << " did not come";
      break;
    }
    samples.push_back(UsageOf(program.pid()));
  }
  return samples;
}

constexpr int kSamples = 10;
constexpr size_t kWarmUp = 3;

// The drivers that the program draws with: the system's own, which a player without a GPU has,
// and the newer one, which starts the program through a copy of its loader beside the program, so
// that the program finds its files there as a player's start does.
using test::Driver;

// Not "NewerDriver": the tests' registration leaves cases of that name to a run of its own.
std::string DriverName(Driver driver) {
  return driver == Driver::kSystem ? "TheSystemsDriver" : "TheLaterDriver";
}

// A run of the title whose frames are reported every `kFramesBetween`.
struct DrawnCase {
  const char* name;
  // Extra lines of the title's options and of the player's settings.
  const char* options;
  const char* settings;
  // Started as a player starts it, to the home page with the title behind, which draws as a
  // player's does. The tours draw without the scene's effects, as the frame time's runs do, so that
  // their frames fit a case's time on the software drivers of a busy machine.
  bool through_the_menu;
};

constexpr int kFramesBetween = 20;

constexpr DrawnCase kDrawnCases[]{
    {"IslandTourOnTheNativeRenderer", "scene island\ntour\n", "cvar.prismark = true\n", false},
    {"IslandTourOnThePlugIn", "scene island\ntour\n", "cvar.prismark = false\n", false},
    {"HomePageWithTheTitleBehind", "", "", true},
};

class SoakDrawn : public testing::TestWithParam<std::tuple<DrawnCase, Driver>> {};

TEST_P(SoakDrawn, FramesLeaveMemoryDescriptorsAndThreadsFlat) {
  const auto& [drawn, driver] = GetParam();
  std::vector<std::string> launcher;
  if (driver == Driver::kNewer) {
    if (!test::HasTheNewerDriver()) GTEST_SKIP() << "the newer software driver is not installed";
    launcher = test::NewestLayerLauncher(driver);
  }
  const test::Installation installation;
  // The menu's title runs until the program is closed; a tour ends after its last sample.
  const int frames = drawn.through_the_menu ? 0 : kFramesBetween * (kSamples + 1);
  installation.Replace("game/sample.txt", fmt::format("{}report_every {}\nframes {}\n",
                                                      drawn.options, kFramesBetween, frames));
  // As a start after the setup and after the news of this version leaves it.
  installation.Replace(
      "bin/user/varnok-settings.txt",
      fmt::format("launcher_setup = done\nplayer_name = Al\nplayer_name_chosen = 1\n"
                  "last_version = {}\ncvar.vsync = false\n{}{}",
                  varnok::VnVersion(), drawn.settings,
                  drawn.through_the_menu ? "" : test::kPlainPicture));
  std::vector<std::string> arguments{"--log_level=debug",
                                     "--user_data_root=" + installation.user_dir().native(),
                                     "--game_data_root=" + (installation / "game").native()};
  if (!drawn.through_the_menu) arguments.push_back("--vn_launcher=false");
  Program run(installation, arguments, {}, launcher);
  // The title draws behind the menu from its start; only the frames behind the home page count.
  int earlier = 0;
  if (drawn.through_the_menu) {
    ASSERT_TRUE(test::WaitForHomePage(run));
    earlier = run.Count("sample: drew ");
  }
  const std::vector<Usage> samples = SampleAtReports(run, "sample: drew ", kSamples, earlier);
  ExpectFlat(samples, kWarmUp);
  if (drawn.through_the_menu) {
    EXPECT_EQ(run.Close(), 0);
    return;
  }
  // The title reports its last frame too, and then ends.
  EXPECT_TRUE(run.WaitFor(fmt::format("sample: drew {} frames", frames)))
      << "the title did not draw its last frame";
  EXPECT_EQ(run.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakDrawn,
                         testing::Combine(testing::ValuesIn(kDrawnCases),
                                          testing::Values(Driver::kSystem, Driver::kNewer)),
                         [](const auto& info) {
                           return fmt::format("{}On{}", std::get<0>(info.param).name,
                                              DriverName(std::get<1>(info.param)));
                         });

TEST(Soak, TheServersTicksWithPlayersKnockingLeaveMemoryDescriptorsAndThreadsFlat) {
  constexpr int kTicksBetween = 90;
  const std::string host = test::OwnLoopbackAddress();
  const std::string listen = host + ":18300";
  test::Registry registry(host);
  const test::Installation installation;
  installation.Replace("game/sample.txt", fmt::format("report_every {}\n", kTicksBetween));
  Program server(
      installation,
      {"--server", "--log_level=debug", "--user_data_root=" + installation.user_dir().native(),
       "--vn_gm_backend=" + registry.address(), "--vn_gm_listen=" + listen, "--vn_gm_password=abc"},
      {"VN_LOOPBACK_ADDR=" + host});
  ASSERT_TRUE(server.WaitFor("sample: server socket mode 00000060 listens"));
  ASSERT_TRUE(test::WaitUntil(
      [&] { return varnok::KnockMatch(listen, "Al", "abc") == varnok::KnockResult::kAccepted; }));

  // Each knock comes from a port of its own, as from another player.
  std::atomic<int> accepted = 0, refused = 0;
  std::jthread players([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      accepted += varnok::KnockMatch(listen, "Al", "abc") == varnok::KnockResult::kAccepted;
      refused += varnok::KnockMatch(listen, "Bo", "abd") == varnok::KnockResult::kRefused;
    }
  });
  const std::vector<Usage> samples = SampleAtReports(server, "sample: server ticks ", kSamples);
  players.request_stop();
  players.join();
  ExpectFlat(samples, kWarmUp);
  EXPECT_GT(accepted, kSamples);
  EXPECT_GT(refused, kSamples);
  EXPECT_EQ(server.Close(), 0);
}

}  // namespace
