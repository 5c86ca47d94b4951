// A benchmark program registers Google Benchmark cases and the ratios between them that must hold:
//
//   BENCHMARK(Decode);
//   BENCHMARK(Copy);
//   const bench::Ratio kDecode("decode against memcpy", "Decode", "Copy", 12);
//
// `main` runs the cases, prints one line for each ratio and fails when one is short. A case counts
// with the least processor time of its runs, or real time when it asks for UseRealTime or
// UseManualTime. With --verbose the cases' own times are printed too. A run in which the test
// support reports a fault, such as a message of the Vulkan validation layer, fails and prints no
// figure.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace bench {

struct Turn {
  const char* name;
  void (*run)(benchmark::State&);
  int64_t iterations;
  // The case sets each iteration's time itself with SetIterationTime.
  bool manual_time = false;
};

// Registers cases whose runs take turns, `turns` runs of each, in place of repetitions one case
// after another: for a ratio whose sides swing with a loaded machine's moment more than they
// differ, so that each side's best run comes from the same stretch of time.
//
//   const bench::Turns kTurns(9, {{"Upload", Upload, 40}, {"Copy", Copy, 40}});
struct Turns {
  Turns(int turns, std::initializer_list<Turn> cases);
};

struct Ratio {
  // The time of the case `measured` is at most `limit` times that of the case `baseline`. A case is
  // named with its arguments, as in "Decode/2048".
  Ratio(std::string name, std::string measured, std::string baseline, double limit);
  // A figure that is no ratio of two cases' times, such as one of memory, is at most `limit`.
  Ratio(std::string name, std::function<double()> measure, double limit);
};

}  // namespace bench
