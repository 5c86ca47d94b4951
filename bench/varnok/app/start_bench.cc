/*
 * Times the launcher and a minimal window program from the start of the process until each prints
 * the same line about its first frame. Both go through one timing loop that reads the child's
 * output, and the launcher may take at most three times as long as the window.
 */
#include "bench/support/ratio.h"
#include "qor/base/clock.h"
#include "qor/base/text.h"
#include "tests/support/paths.h"
#include "tests/support/program/program.h"

namespace varnok {
namespace {

// Times a program from its start until it says that it has shown a frame.
void TimeFirstFrame(benchmark::State& state, const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    const auto start = qor::Clock::now();
    auto program = qor::ChildProcess::Start(
        {.arguments = arguments, .capture_output = true, .merge_errors = true});
    // Output is gathered over all reads, as the line can arrive split between two chunks. A count
    // of 0 stands for a failed start as well as for the end of the output, so neither loops
    // forever.
    for (std::string output; !qor::Contains(output, "The first frame has been shown");) {
      uint8_t chunk[4096];
      const size_t count = program ? program->Read(chunk) : 0;
      if (count == 0) return state.SkipWithError("the program showed no frame");
      output += qor::AsText({chunk, count});
    }
    // Taken while the program is still in scope, so that ending it is not counted.
    state.SetIterationTime(qor::SecondsSince(start));
  }
}

void Launcher(benchmark::State& state) {
  const test::Installation installation;
  installation.Replace("bin/user/varnok-settings.txt", "launcher_setup = done\n");
  TimeFirstFrame(state, {installation / "bin/varnok", "--log_level=debug"});
}
// The work happens in a child, which this process's own processor time would not show.
BENCHMARK(Launcher)->UseManualTime();

void BareWindow(benchmark::State& state) {
  TimeFirstFrame(state, {test::BinaryDir() + "/bare_window"});
}
BENCHMARK(BareWindow)->UseManualTime();

const bench::Ratio kStart("first launcher frame against a bare window", "Launcher", "BareWindow",
                          3);

}  // namespace
}  // namespace varnok
