// The whole program's speed: the native renderer's frame against the plug-in's, what the home page
// with the title behind it and the island's tour cost on the system's software driver, what a
// warm start makes while it draws, what an idle dedicated server costs beyond its guest's ticks,
// and how much later the AppImage reaches the first-time setup than the installed folder does.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "bench/support/ratio.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/newer_driver.h"
#include "tests/support/online/registry.h"
#include "tests/support/paths.h"
#include "tests/support/program/program.h"
#include "tests/support/title_window/title_window.h"
#include "varnok/app/info/version.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;
using test::Program;
using test::Renderer;

// The island from the spawn point with a fixed clock: the same frames for both renderers.
constexpr char kIsland[] = "scene island\nclock 3\n";
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 140;
constexpr char kUnpaced[] = "cvar.vsync = false\n";
constexpr std::chrono::seconds kIdleTime(20);

// The time of the log line that holds `text`, in seconds of its day's clock plus whole days.
std::optional<double> LoggedAt(const std::string& output, std::string_view text) {
  const size_t found = output.find(text);
  if (found == output.npos) return std::nullopt;
  const size_t line = output.rfind('\n', found) + 1;
  // "[2026-12-28 22:26:35.517] ..."
  const std::string_view stamp = std::string_view(output).substr(line, 25);
  const auto number = [&](size_t at, size_t size) {
    return qor::ParseInteger<int>(stamp.substr(at, size)).value_or(-1);
  };
  if (stamp.size() < 25 || stamp[0] != '[') return std::nullopt;
  const std::chrono::sys_days day = std::chrono::year(number(1, 4)) /
                                    std::chrono::month(number(6, 2)) /
                                    std::chrono::day(number(9, 2));
  return day.time_since_epoch() / std::chrono::duration<double>(1) + number(12, 2) * 3600.0 +
         number(15, 2) * 60.0 + number(18, 2) + number(21, 3) / 1000.0;
}

std::string ReportOfFrame(int frame) { return fmt::format("sample: drew {} frames", frame); }

// Writes what the title window of the tests writes, so that the program starts into the island.
// The title reports the warm-up's end and the timed frames' and goes on: a title that ended
// early would ask about it in a box.
void PrepareTitle(const Installation& installation, Renderer renderer) {
  installation.Replace("game/sample.txt", fmt::format("{}report_frame {} {}\n", kIsland,
                                                      kWarmUpFrames, kWarmUpFrames + kTimedFrames));
  installation.Replace("bin/user/varnok-settings.txt",
                       fmt::format("launcher_setup = done\ncvar.prismark = {}\n{}{}",
                                   renderer == Renderer::kNative, test::kPlainPicture, kUnpaced));
}

Program StartTitle(const Installation& installation) {
  return Program(installation, {"--vn_launcher=false", "--log_level=debug"});
}

// Milliseconds a frame over the frames after the warm-up; not a number when the run failed.
double FrameMilliseconds(Renderer renderer) {
  const Installation installation;
  PrepareTitle(installation, renderer);
  Program program = StartTitle(installation);
  const std::string last = ReportOfFrame(kWarmUpFrames + kTimedFrames);
  if (!program.WaitFor(last)) return NAN;
  const std::string output = program.output();
  const auto begin = LoggedAt(output, ReportOfFrame(kWarmUpFrames)), end = LoggedAt(output, last);
  return begin && end ? (*end - *begin) * 1000 / kTimedFrames : NAN;
}

struct FrameTimes {
  std::vector<double> native, plugin;
};
FrameTimes g_frames;

double Least(const std::vector<double>& times) {
  const auto least = std::ranges::min_element(times);
  return least == times.end() ? NAN : *least;
}

// Both renderers in each repetition, so that a busy moment of the machine falls on both alike.
void Frames(benchmark::State& state) {
  for (auto _ : state) {
    const double plugin = FrameMilliseconds(Renderer::kPlugin);
    const double native = FrameMilliseconds(Renderer::kNative);
    if (std::isnan(plugin) || std::isnan(native)) return state.SkipWithError("a run failed");
    g_frames.plugin.push_back(plugin);
    g_frames.native.push_back(native);
    state.SetIterationTime((plugin + native) / 1000);
  }
  state.counters["native_ms"] = Least(g_frames.native);
  state.counters["plugin_ms"] = Least(g_frames.plugin);
}
BENCHMARK(Frames)->UseManualTime()->Iterations(1);

const bench::Ratio kFrame(
    "the native renderer's frame of the island, effects off, against the plug-in's",
    [] { return Least(g_frames.native) / Least(g_frames.plugin); }, 1);

// The drivers of a player without a GPU: the system's own, and the newer one that the tests
// unpack. Started through the newer driver's loader, the program takes the loader's folder for its
// own, so each start is told its folders.
enum class Driver { kSystem, kNewer };

Program StartOn(const Installation& installation, Driver driver,
                std::vector<std::string> arguments) {
  arguments.insert(arguments.end(),
                   {"--log_level=debug", "--user_data_root=" + installation.user_dir().native(),
                    "--game_data_root=" + (installation / "game").native()});
  std::vector<std::string> launcher;
  if (driver == Driver::kNewer) launcher.push_back(test::NewerDriverLauncher());
  return Program(installation, arguments, {}, launcher);
}

// The tour of the island on the native renderer, effects off, timed from its 20th frame, once the
// first draws have made their pipelines, to its 240th: milliseconds a frame, or not a number when
// the run failed.
constexpr int kTourFrom = 20, kTourTo = 240;

double TourMilliseconds(Driver driver) {
  const Installation installation;
  installation.Replace("game/sample.txt",
                       fmt::format("scene island\ntour\nreport_frame {} {}\n", kTourFrom, kTourTo));
  installation.Replace("bin/user/varnok-settings.txt",
                       fmt::format("launcher_setup = done\ncvar.prismark = true\n{}{}",
                                   test::kPlainPicture, kUnpaced));
  Program program = StartOn(installation, driver, {"--vn_launcher=false"});
  const std::string last = ReportOfFrame(kTourTo);
  if (!program.WaitFor(last)) return NAN;
  const std::string output = program.output();
  const auto begin = LoggedAt(output, ReportOfFrame(kTourFrom)), end = LoggedAt(output, last);
  return begin && end ? (*end - *begin) * 1000 / (kTourTo - kTourFrom) : NAN;
}

// A size in KiB from the process's status, such as "VmRSS:"; -1 when it has none.
int64_t StatusKib(pid_t pid, std::string_view field) {
  const std::string status = qor::ReadTextFile(fmt::format("/proc/{}/status", pid)).value_or("");
  const size_t found = status.find(field);
  if (found == status.npos) return -1;
  return qor::LeadingInteger<int64_t>(std::string_view(status).substr(found + field.size()));
}

// The home page, the title running behind it, as a player who has set the program up starts it:
// how much its resident memory grows in a minute after its first 15 seconds, in MiB.
constexpr std::chrono::seconds kHomeWarmUp(15), kHomeMeasured(60);

double HomeGrowthPerMinute(Driver driver) {
  const Installation installation;
  installation.Replace(
      "bin/user/varnok-settings.txt",
      fmt::format("launcher_setup = done\nplayer_name = Al\nplayer_name_chosen = 1\n"
                  "last_version = {}\n{}{}",
                  VnVersion(), test::kPlainPicture, kUnpaced));
  Program program = StartOn(installation, driver, {});
  if (!test::WaitForHomePage(program)) return NAN;
  std::this_thread::sleep_for(kHomeWarmUp);
  const int64_t before = StatusKib(program.pid(), "VmRSS:");
  std::this_thread::sleep_for(kHomeMeasured);
  const int64_t after = StatusKib(program.pid(), "VmRSS:");
  if (before < 0 || after < 0 || program.ended()) return NAN;
  return (after - before) / 1024.0 * (std::chrono::minutes(1) / kHomeMeasured);
}

struct OnTheSystemsDriver {
  double home_growth = NAN, tour_ms = NAN, newer_tour_ms = NAN;
};
OnTheSystemsDriver g_system;

// The tours on the two drivers take turns, and each counts with its quicker run, so that a busy
// moment of the machine falls on both alike.
constexpr int kTourTurns = 2;

// All three in one run.
void SystemsDriver(benchmark::State& state) {
  if (!test::HasTheNewerDriver()) return state.SkipWithError("the newer driver is not installed");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    g_system.home_growth = HomeGrowthPerMinute(Driver::kSystem);
    if (std::isnan(g_system.home_growth)) return state.SkipWithError("the home page failed");
    for (int turn = 0; turn < kTourTurns; ++turn) {
      const double system = TourMilliseconds(Driver::kSystem);
      const double newer = TourMilliseconds(Driver::kNewer);
      if (std::isnan(system) || std::isnan(newer)) return state.SkipWithError("a tour failed");
      g_system.tour_ms = std::fmin(g_system.tour_ms, system);
      g_system.newer_tour_ms = std::fmin(g_system.newer_tour_ms, newer);
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["home_mib_a_minute"] = g_system.home_growth;
  state.counters["tour_ms"] = g_system.tour_ms;
  state.counters["newer_tour_ms"] = g_system.newer_tour_ms;
}
BENCHMARK(SystemsDriver)->UseManualTime()->Iterations(1)->Repetitions(1);

const bench::Ratio kHomeGrowth(
    "MiB a minute that the home page with the title behind it takes on the system's driver, after "
    "its first 15 seconds",
    [] { return g_system.home_growth; }, 32);

const bench::Ratio kTourOnTheSystemsDriver(
    "the island tour's frame on the system's driver against the newer driver's",
    [] { return g_system.tour_ms / g_system.newer_tour_ms; }, 2);

// Pipelines that draws of the second start made themselves after its stored ones were created.
double g_warm_pipelines = NAN;

void WarmStart(benchmark::State& state) {
  for (auto _ : state) {
    const Installation installation;
    // The first start fills the pipeline storage.
    PrepareTitle(installation, Renderer::kNative);
    if (!StartTitle(installation).WaitFor(ReportOfFrame(kWarmUpFrames))) {
      return state.SkipWithError("the first start drew nothing");
    }
    Program warm = StartTitle(installation);
    if (!warm.WaitFor(ReportOfFrame(kWarmUpFrames))) {
      return state.SkipWithError("the warm start drew nothing");
    }
    // The stored pipelines are created at the end of the first frame, so only the draws after
    // that show whether the storage held every pipeline.
    const std::string output = warm.output();
    const size_t created = output.find("stored pipelines created");
    if (created == std::string::npos) return state.SkipWithError("the storage made nothing");
    g_warm_pipelines = 0;
    for (size_t at = output.find("made for a draw", created); at != std::string::npos;
         at = output.find("made for a draw", at + 1)) {
      ++g_warm_pipelines;
    }
    state.counters["first_frame"] = warm.Count("made for a draw") - g_warm_pipelines;
  }
}
BENCHMARK(WarmStart)->Iterations(1)->Repetitions(1);

const bench::Ratio kWarm(
    "pipelines that a warm start's draws make once the stored ones are created",
    [] { return g_warm_pipelines; }, 0);

// Run time of the process's threads in seconds: all of them, and those that run guest code.
struct RunTime {
  double all = 0, guest = 0;
};

RunTime RunTimeOf(pid_t pid) {
  RunTime run;
  for (const auto& task : qor::ListFolder(fmt::format("/proc/{}/task", pid))) {
    const std::string name = qor::ReadTextFile(task / "comm").value_or("");
    const double seconds =
        qor::LeadingInteger<uint64_t>(qor::ReadTextFile(task / "schedstat").value_or("0")) / 1e9;
    run.all += seconds;
    if (name.starts_with("Guest")) run.guest += seconds;
  }
  return run;
}

// Share of one core that an idle server's own threads take, its guest's left out.
double g_idle_server = NAN;

void IdleServer(benchmark::State& state) {
  for (auto _ : state) {
    const Installation installation;
    const std::string host = test::OwnLoopbackAddress();
    Program server(
        installation,
        {"--server", "--log_level=debug", "--user_data_root=" + installation.user_dir().native()},
        {"VN_LOOPBACK_ADDR=" + host});
    if (!server.WaitFor("sample: tick rate")) return state.SkipWithError("the server did not run");
    // Past its start's work.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const RunTime before = RunTimeOf(server.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kIdleTime);
    const RunTime after = RunTimeOf(server.pid());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = ((after.all - after.guest) - (before.all - before.guest)) / seconds;
    g_idle_server = std::isnan(g_idle_server) ? share : std::min(g_idle_server, share);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(IdleServer)->UseManualTime()->Iterations(1);

const bench::Ratio kServer(
    "share of a core that an idle dedicated server takes beyond its guest",
    [] { return g_idle_server; }, 0.02);

// Seconds from the start of the program to the first frame of the first-time setup, and the most
// memory that the started process and the processes of its own beside it took by then: the
// AppImage's runtime, when it is one, with its filler of the kernel's cache and its keeper.
struct SetupStart {
  double seconds = NAN, megabytes = NAN;
};

// The children of `pid` that run its own program, as a fork that has not started another does.
std::vector<pid_t> ForksOf(pid_t pid) {
  std::error_code error;
  const fs::path program = fs::read_symlink(fmt::format("/proc/{}/exe", pid), error);
  std::vector<pid_t> forks;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::optional<pid_t> child = qor::ParseInteger<pid_t>(entry.path().filename().native());
    if (!child || StatusKib(*child, "PPid:") != pid) continue;
    if (fs::read_symlink(entry.path() / "exe", error) == program && !error) forks.push_back(*child);
  }
  return forks;
}

// The peaks of the process and of its forks, summed: what they share counts once for each.
double PeakMegabytes(pid_t pid) {
  int64_t peak = StatusKib(pid, "VmHWM:");
  if (peak < 0) return NAN;
  for (const pid_t fork : ForksOf(pid)) peak += std::max<int64_t>(StatusKib(fork, "VmHWM:"), 0);
  return peak / 1024.0;
}

SetupStart StartToSetup(const Installation& installation, const fs::path& user_dir) {
  fs::remove_all(user_dir);
  const double started =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  Program program(installation, {"--log_level=debug"});
  constexpr char kShown[] = "The first frame has been shown";
  const bool shown = program.WaitFor(kShown);
  const double megabytes = PeakMegabytes(program.pid());
  // Ended as a player ends it, so that the AppImage's runtime unmounts its image.
  program.Close();
  const auto at = LoggedAt(program.output(), kShown);
  if (!shown || !at) return {};
  // The log's clock is the local day's.
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {*at - local.tm_gmtoff - started, megabytes};
}

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

struct SetupStarts {
  std::vector<double> installed, app_image, runtime_megabytes;
};
SetupStarts g_setup;

// Both forms in each repetition, each from the files a player gets: the folder that the AppImage
// holds, as `cmake --install` makes it, and the AppImage. Each keeps its caches from one start to
// the next, as a player's machine does, and starts without a user folder.
void SetupFromAppImage(benchmark::State& state) {
  Installation installed, packed;
  const fs::path app_image(test::AppImage());
  fs::copy(app_image.parent_path() / "AppDir", installed / "installed",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  installed.set_program(installed / "installed" / "varnok");
  packed.set_program(packed / "bin" / "Varnok.AppImage");
  fs::copy_file(app_image, packed.program());
  for (auto _ : state) {
    const SetupStart folder = StartToSetup(installed, installed / "installed" / "user");
    const SetupStart image = StartToSetup(packed, packed.user_dir());
    if (std::isnan(folder.seconds) || std::isnan(image.seconds)) {
      return state.SkipWithError("a start reached no first-time setup");
    }
    g_setup.installed.push_back(folder.seconds);
    g_setup.app_image.push_back(image.seconds);
    g_setup.runtime_megabytes.push_back(image.megabytes);
    state.SetIterationTime(folder.seconds + image.seconds);
  }
  state.counters["installed_ms"] = Median(g_setup.installed) * 1000;
  state.counters["app_image_ms"] = Median(g_setup.app_image) * 1000;
}
BENCHMARK(SetupFromAppImage)->UseManualTime()->Iterations(5);

const bench::Ratio kAppImageStart(
    "the AppImage's start to the first-time setup's first frame, against the installed folder's "
    "(medians of five)",
    [] { return Median(g_setup.app_image) / Median(g_setup.installed); }, 1.3);

const bench::Ratio kRuntimeMemory(
    "megabytes that the AppImage's runtime takes at most while the program starts, with its filler "
    "of the kernel's cache and its keeper (their peaks summed)",
    [] {
      const auto most = std::ranges::max_element(g_setup.runtime_megabytes);
      return most == g_setup.runtime_megabytes.end() ? NAN : *most;
    },
    8);

}  // namespace
}  // namespace varnok
