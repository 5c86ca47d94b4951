#include "bench/support/ratio.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "qor/base/text.h"
#include "qor/logging/log_output.h"

namespace bench {
namespace {

struct Target {
  std::string name;
  std::function<double()> measure;
  double limit;
};

std::vector<Target>& targets() {
  static std::vector<Target> instance;
  return instance;
}

std::map<std::string, double> g_seconds;

// Not a number for a case that did not run, so that its ratio comes out short.
double SecondsOf(const std::string& name) {
  const auto found = g_seconds.find(name);
  return found == g_seconds.end() ? NAN : found->second;
}

class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const benchmark::BenchmarkName& id = run.run_name;
      const bool real =
          qor::Contains(id.time_type, "real") || qor::Contains(id.time_type, "manual");
      const double seconds =
          (real ? run.real_accumulated_time : run.cpu_accumulated_time) / run.iterations;
      const std::string name = id.function_name + (id.args.empty() ? "" : "/" + id.args);
      g_seconds[name] = std::fmin(SecondsOf(name), seconds);
    }
  }
};

// The test support that benchmarks stand on reports what goes wrong in a run, such as a message of
// the Vulkan validation layer or a failed expectation, as a failure outside any test. A run with
// one has measured something broken, so its figures mean nothing.
bool ReportFaults() {
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  int faults = 0;
  for (int i = 0; i < result.total_part_count(); ++i) {
    faults += result.GetTestPartResult(i).failed();
  }
  if (faults == 0) return false;
  fmt::print("the run reported {} fault{}, so it gives no figures\n", faults,
             faults == 1 ? "" : "s");
  return true;
}

bool PrintRatios() {
  bool all_ok = true;
  for (const Target& target : targets()) {
    const double measured = target.measure();
    const bool ok = measured <= target.limit;
    fmt::print("{}: {:.3g} ({:g}) {}\n", target.name, measured, target.limit, ok ? "ok" : "short");
    all_ok = all_ok && ok;
  }
  return all_ok;
}

}  // namespace

Ratio::Ratio(std::string name, std::string measured, std::string baseline, double limit)
    : Ratio(
          std::move(name), [=] { return SecondsOf(measured) / SecondsOf(baseline); }, limit) {}

Ratio::Ratio(std::string name, std::function<double()> measure, double limit) {
  targets().push_back({std::move(name), std::move(measure), limit});
}

Turns::Turns(int turns, std::initializer_list<Turn> cases) {
  for (int turn = 0; turn < turns; ++turn) {
    for (const Turn& turn_case : cases) {
      benchmark::internal::Benchmark* registered =
          benchmark::RegisterBenchmark(turn_case.name, turn_case.run)
              ->Iterations(turn_case.iterations)
              ->Repetitions(1);
      if (turn_case.manual_time) registered->UseManualTime();
    }
  }
}

}  // namespace bench

int main(int argc, char** argv) {
  // Defaults go first, so that the caller's own options hold over them.
  char repetitions[] = "--benchmark_repetitions=3";
  char min_time[] = "--benchmark_min_time=0.1";
  std::vector<char*> arguments{argv[0], repetitions, min_time};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  const bool verbose = count > 1 && arguments[1] == std::string_view("--verbose");
  if (!verbose) qor::SetConsoleLogLevel(qor::LogLevel::kError);

  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  if (bench::ReportFaults()) return 1;
  if (verbose) {
    for (const auto& [name, seconds] : bench::g_seconds)
      fmt::print("{}: {:.4g} s\n", name, seconds);
  }
  return bench::PrintRatios() ? 0 : 1;
}
