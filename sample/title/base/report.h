#pragma once

#include "sample/title/base/text.h"
#include "sample/toolchain/guest.h"

namespace sample {

// Tells the host what the title saw: a line that begins "sample: " in its log, at debug level.
template <typename... Parts>
void Report(const Parts&... parts) {
  const Text line("sample: ", parts...);
  guest::ServiceTrap(line.c_str(), line.length());
}

}  // namespace sample
