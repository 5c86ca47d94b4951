// Small programs that give the same checksum wherever they run: translated, emulated or native.
#pragma once

#include <stdint.h>

enum Kernel : uint32_t {
  kHash,
  kSort,
  kWideArithmetic,
  kInterpreter,
  kRecursion,
  kDispatch,
  kMatrixProduct,
  kOrbit,
  kVectors,
  kKernelCount,
};

// The file is compiled once for each optimisation level, with RUN_KERNEL as one of these names.
extern "C" {
uint32_t RunKernelO0(uint32_t kernel, uint32_t rounds);
uint32_t RunKernelOs(uint32_t kernel, uint32_t rounds);
uint32_t RunKernelO2(uint32_t kernel, uint32_t rounds);
uint32_t RunKernelO3(uint32_t kernel, uint32_t rounds);
}
