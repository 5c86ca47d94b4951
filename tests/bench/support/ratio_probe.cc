// A benchmark program with one ratio that holds. With VN_RATIO_PROBE_FAULT set, its case reports a
// fault outside any test, as the test support does with a message of the Vulkan validation layer.
#include <gtest/gtest.h>

#include "bench/support/ratio.h"
#include "qor/base/environment.h"

namespace {

void Count(benchmark::State& state) {
  if (qor::GetEnv("VN_RATIO_PROBE_FAULT")) ADD_FAILURE() << "the probe's fault";
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(Count)->Iterations(100);

const bench::Ratio kItself("counting against itself", "Count", "Count", 2);

}  // namespace
