// The same programs native, translated and emulated, all compiled with -O2.

#include <algorithm>
#include <cmath>
#include <ctime>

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

double LeastOfThree(auto measure) { return std::min({measure(), measure(), measure()}); }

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
  return seconds(kRounds + 1) - seconds(1);
}

double IntegerGeometricMean(double (*baseline)(Kernel)) {
  double product = 1;
  for (const Kernel kernel : kIntegerKernels) product *= Translated(kernel) / baseline(kernel);
  return std::pow(product, 1.0 / std::size(kIntegerKernels));
}

const bench::Ratio kRatios[] = {
    {"translated integer programs against native", [] { return IntegerGeometricMean(Native); },
     1.5},
    {"translated integer programs against qemu-ppc", [] { return IntegerGeometricMean(Emulated); },
     1},
    {"translated matrix product against native",
     [] { return Translated(kMatrixProduct) / Native(kMatrixProduct); }, 6},
    {"translated orbit against native", [] { return Translated(kOrbit) / Native(kOrbit); }, 6},
};

}  // namespace
