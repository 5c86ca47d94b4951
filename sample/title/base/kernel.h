// The kernel's calls and records, and what the compiler expects of a C library.
#pragma once

#include "qor/kernel/abi/exports.h"
#include "sample/toolchain/guest.h"

namespace sample {

namespace kernel = qor::kernel;

}  // namespace sample
