// The real program runs the sample's island for a fixed number of frames, and as a dedicated server
// for a fixed number of ticks with players knocking all the while: once warm, its memory, open
// descriptors and threads stay flat.
#include <dirent.h>
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/newer_driver.h"
#include "tests/support/online/registry.h"
#include "tests/support/program/program.h"
#include "tests/support/wait.h"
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

// Takes a sample each time the program logs `report` once more, `count` times.
std::vector<Usage> SampleAtReports(const Program& program, std::string_view report, int count) {
  std::vector<Usage> samples;
  for (int i = 1; i <= count; ++i) {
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

// On the system's software driver the frames cannot be flat: it compiles two programs in each
// frame and keeps their memory (2 MB a frame of the plug-in's, 3 of the renderer's, through the
// driver's compiler alone), whichever renderer draws, where the newer driver stays flat. So the
// program runs on the newer one, and the case is skipped where that is missing. Started through
// the newer driver's loader, it takes the loader's folder for its own, so it is told its folders.
std::vector<std::string> OnTheNewerDriver() { return {test::NewerDriverLauncher()}; }

TEST(Soak, TheIslandsFramesLeaveMemoryDescriptorsAndThreadsFlat) {
  if (!test::HasTheNewerDriver()) GTEST_SKIP() << "the newer software driver is not installed";
  constexpr int kFramesBetween = 20;
  constexpr int kFrames = kFramesBetween * (kSamples + 1);
  const test::Installation installation;
  installation.Replace(
      "game/sample.txt",
      fmt::format("scene island\ntour\nreport_every {}\nframes {}\n", kFramesBetween, kFrames));
  installation.Replace("bin/user/varnok-settings.txt",
                       "launcher_setup = done\ncvar.prismark = true\ncvar.vsync = false\n");
  Program run(installation,
              {"--vn_launcher=false", "--log_level=debug",
               "--user_data_root=" + installation.user_dir().native(),
               "--game_data_root=" + (installation / "game").native()},
              {}, OnTheNewerDriver());
  const std::vector<Usage> samples = SampleAtReports(run, "sample: drew ", kSamples);
  ExpectFlat(samples, kWarmUp);
  // The title reports its last frame too, and then ends.
  EXPECT_TRUE(run.WaitFor(fmt::format("sample: drew {} frames", kFrames)))
      << "the title did not draw its last frame";
  EXPECT_EQ(run.Wait(), 0);
}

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
