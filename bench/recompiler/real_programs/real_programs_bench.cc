// Programs from Debian's source packages native, translated and emulated, all compiled with -O2.

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bench/recompiler/child_usage.h"
#include "bench/recompiler/real_programs/guest/real_programs.h"
#include "bench/support/ratio.h"
#include "guest_symbols.h"
#include "qor/base/byte_order.h"
#include "qor/base/process.h"
#include "qor/logging/log.h"
#include "tests/support/guest/guest_machine.h"

namespace {

constexpr uint32_t kRounds = 2000;

struct Run {
  double seconds;
  uint32_t checksum;
};

Run LeastOfThree(auto measure) {
  const Run runs[] = {measure(), measure(), measure()};
  return *std::ranges::min_element(runs, {}, &Run::seconds);
}

Run OwnRun(auto run) {
  return LeastOfThree([&] {
    const std::clock_t start = std::clock();
    const uint32_t checksum = run();
    return Run{static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, checksum};
  });
}

Run Native(RealProgram program) {
  return OwnRun([&] { return RunRealProgram(program, kRounds); });
}

Run Translated(RealProgram program) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  return OwnRun([&] { return machine.Call(guest::kRunRealProgram, uint32_t{program}, kRounds); });
}

std::optional<uint32_t> RunEmulated(RealProgram program, uint32_t rounds) {
  const auto result =
      qor::RunProcess({.arguments = {"qemu-ppc", "-cpu", "7400", GUEST_FOLDER "/linux.elf",
                                     std::to_string(program), std::to_string(rounds)}});
  if (!result || result->exit_code != 0 || result->output.size() != 4) return std::nullopt;
  return qor::LoadBE<uint32_t>(result->output.data());
}

// Without the emulator's own start, which a run of one round stands for.
Run Emulated(RealProgram program) {
  const auto run = [&](uint32_t rounds) {
    return LeastOfThree([&] {
      std::optional<uint32_t> checksum;
      const double seconds = bench::ChildSeconds([&] { checksum = RunEmulated(program, rounds); });
      if (!checksum) qor::FatalError("qemu-ppc failed");
      return Run{seconds, *checksum};
    });
  };
  const Run all = run(kRounds);
  return {all.seconds - run(1).seconds, all.checksum};
}

// Each program is measured once in each way, however many ratios use it. The translation must
// compute what the emulator does.
const std::map<RealProgram, Run>& Measured(Run (*measure)(RealProgram)) {
  static std::map<Run (*)(RealProgram), std::map<RealProgram, Run>> runs;
  auto& found = runs[measure];
  if (found.empty()) {
    for (uint32_t program = 0; program < kRealProgramCount; ++program) {
      found[RealProgram(program)] = measure(RealProgram(program));
    }
  }
  return found;
}

double AgainstNative(RealProgram program) {
  return Measured(Translated).at(program).seconds / Measured(Native).at(program).seconds;
}

double AgainstEmulator(RealProgram program) {
  const Run translated = Measured(Translated).at(program);
  const Run emulated = Measured(Emulated).at(program);
  if (translated.checksum != emulated.checksum) {
    qor::FatalError(fmt::format("program {} gives {:08X} translated and {:08X} under qemu-ppc",
                                uint32_t{program}, translated.checksum, emulated.checksum));
  }
  return translated.seconds / emulated.seconds;
}

struct Program {
  std::string_view name;
  RealProgram program;
  double native_limit;
};

// Decompression is mostly copying, which the host's build of lz4 does 16 bytes at a time and the
// guest's 32-bit build at most 4; the decompressors are held to less.
constexpr Program kPrograms[] = {
    {"lz4 compression", kLz4Compress, 2.5},
    {"lz4 decompression", kLz4Decompress, 7},
    {"LZO compression", kLzoCompress, 2.5},
    {"LZO decompression", kLzoDecompress, 7},
};

const bool kRegistered = [] {
  for (const Program& program : kPrograms) {
    bench::Ratio(
        fmt::format("translated {} against native", program.name),
        [=] { return AgainstNative(program.program); }, program.native_limit);
    bench::Ratio(
        fmt::format("translated {} against qemu-ppc", program.name),
        [=] { return AgainstEmulator(program.program); }, 1);
  }
  return true;
}();

}  // namespace
