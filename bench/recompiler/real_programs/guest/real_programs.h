// Programs from Debian's source packages, run on one generated text. Each gives the same checksum
// wherever its guest build runs: translated or emulated.
#pragma once

#include <stdint.h>

enum RealProgram : uint32_t {
  kLz4Compress,
  kLz4Decompress,
  kLzoCompress,
  kLzoDecompress,
  kRealProgramCount,
};

extern "C" uint32_t RunRealProgram(uint32_t program, uint32_t rounds);
