/*
 * Times reading an integer flag in a loop, with a relaxed load of a global atomic of the same
 * width as the baseline, and pairs the two in a Ratio.
 */
#include <atomic>

#include "bench/support/ratio.h"
#include "qor/cvar/flag.h"

QOR_DEFINE_INT32(bench_number, 1, "Bench", "Read in a loop");

namespace {

std::atomic<int32_t> g_number;

void ReadFlag(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FLAGS_bench_number.Get());
}
BENCHMARK(ReadFlag);

void ReadAtomic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_number.load(std::memory_order_relaxed));
}
BENCHMARK(ReadAtomic);

const bench::Ratio kRead("flag read against a relaxed atomic load", "ReadFlag", "ReadAtomic", 2);

}  // namespace
