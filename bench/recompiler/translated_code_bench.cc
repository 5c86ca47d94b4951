// The same programs native, translated and emulated, all compiled with -O2.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "bench/recompiler/child_usage.h"
#include "bench/support/ratio.h"
#include "guest_symbols.h"
#include "qor/logging/log.h"
#include "tests/recompiler/programs/emulated_kernel.h"
#include "tests/recompiler/programs/guest/kernels.h"
#include "tests/support/guest/guest_machine.h"

namespace {

constexpr int kLevelO2 = 2;
constexpr uint32_t kRounds = 300;
constexpr Kernel kIntegerKernels[] = {kHash, kSort, kInterpreter, kDispatch};

// Runs the whole measurement three times and keeps the least, as other load on the machine
// lengthens a run.
double LeastOfThree(auto measure) { return std::min({measure(), measure(), measure()}); }

// std::clock counts the processor time of this process, so time spent waiting for a processor is
// left out. DoNotOptimize keeps the result of `run` in use; without it the compiler could drop the
// work.
double OwnSeconds(auto run) {
  return LeastOfThree([&] {
    const std::clock_t start = std::clock();
    benchmark::DoNotOptimize(run());
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  });
}

double Native(Kernel kernel) {
  return OwnSeconds([&] { return RunKernelO2(kernel, kRounds); });
}

double Translated(Kernel kernel) {
  // Made outside the timed lambda, so that setting up the machine is not counted. The three runs
  // share it.
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  return OwnSeconds([&] { return machine.Call(guest::kRunKernelO2, uint32_t{kernel}, kRounds); });
}

// Without the emulator's own start, which a run of one round stands for.
double Emulated(Kernel kernel) {
  const auto seconds = [&](uint32_t rounds) {
    return LeastOfThree([&] {
      return bench::ChildSeconds([&] {
        if (!test::RunEmulatedKernel(kLevelO2, kernel, rounds)) qor::FatalError("qemu-ppc failed");
      });
    });
  };
  // 301 rounds less 1 leave the 300 that the native and translated sides run.
  return seconds(kRounds + 1) - seconds(1);
}

// Each time is measured once, however many ratios use it.
template <double (*kMeasure)(Kernel)>
double Once(Kernel kernel) {
  // Each instantiation has its own map, so the native, translated and emulated times of one kernel
  // do not mix.
  static std::map<Kernel, double> seconds;
  const auto [found, is_new] = seconds.try_emplace(kernel);
  if (is_new) found->second = kMeasure(kernel);
  return found->second;
}

double AgainstNative(Kernel kernel) { return Once<Translated>(kernel) / Once<Native>(kernel); }

double AgainstEmulator(Kernel kernel) { return Once<Translated>(kernel) / Once<Emulated>(kernel); }

double IntegerGeometricMean(double (*ratio)(Kernel)) {
  double product = 1;
  for (const Kernel kernel : kIntegerKernels) product *= ratio(kernel);
  // The root follows the array's size: ratios of 1, 1, 2 and 8 multiply to 16, whose fourth root
  // is 2.
  return std::pow(product, 1.0 / std::size(kIntegerKernels));
}

// Nothing is measured while these are constructed. `main` calls the functions later, and the
// second ratio reuses the translated times that the first one took.
const bench::Ratio kRatios[] = {
    {"translated integer programs against native",
     [] { return IntegerGeometricMean(AgainstNative); }, 1.5},
    {"translated integer programs against qemu-ppc",
     [] { return IntegerGeometricMean(AgainstEmulator); }, 1},
    {"translated matrix product against native", [] { return AgainstNative(kMatrixProduct); }, 6},
    {"translated matrix product against qemu-ppc", [] { return AgainstEmulator(kMatrixProduct); },
     1},
    {"translated orbit against native", [] { return AgainstNative(kOrbit); }, 6},
};

}  // namespace
