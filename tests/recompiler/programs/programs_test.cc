/*
 * Runs each kernel at four optimisation levels, as translated code and under the emulator, and
 * expects equal checksums.
 */
#include <gtest/gtest.h>

#include "guest_symbols.h"
#include "tests/recompiler/programs/emulated_kernel.h"
#include "tests/recompiler/programs/guest/kernels.h"
#include "tests/support/guest/guest_machine.h"

namespace {

TEST(TranslatedPrograms, AgreeWithTheEmulatorAtEveryOptimisationLevel) {
  constexpr uint32_t kLevels[] = {guest::kRunKernelO0, guest::kRunKernelOs, guest::kRunKernelO2,
                                  guest::kRunKernelO3};
  constexpr uint32_t kRounds = 3;
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  // level also selects the emulated program's function, so both tables must list O0, Os, O2 and O3
  // in this order.
  for (int level = 0; level < 4; ++level) {
    for (uint32_t kernel = 0; kernel < kKernelCount; ++kernel) {
      // A failed emulator run gives nullopt, which equals no checksum.
      EXPECT_EQ(machine.Call(kLevels[level], kernel, kRounds),
                test::RunEmulatedKernel(level, kernel, kRounds))
          << "level " << level << ", kernel " << kernel;
    }
  }
}

}  // namespace
