#pragma once

#include <optional>
#include <string>

#include "qor/base/byte_order.h"
#include "qor/base/process.h"

namespace test {

// The checksum of a kernel under qemu-ppc. `level` counts O0, Os, O2, O3 from 0.
inline std::optional<uint32_t> RunEmulatedKernel(int level, uint32_t kernel, uint32_t rounds) {
  const auto result = qor::RunProcess(
      {.arguments = {"qemu-ppc", "-cpu", "7400", GUEST_FOLDER "/linux.elf", std::to_string(level),
                     std::to_string(kernel), std::to_string(rounds)}});
  if (!result || result->exit_code != 0 || result->output.size() != 4) return std::nullopt;
  return qor::LoadBE<uint32_t>(result->output.data());
}

}  // namespace test
