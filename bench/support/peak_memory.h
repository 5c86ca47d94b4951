#pragma once

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "qor/base/file.h"
#include "qor/base/text.h"

namespace bench {

// What `run` adds to the resident memory of this process at its peak, in bytes. Freed heap goes
// back to the system first, so that reusing it cannot hide a new allocation.
template <typename Run>
double PeakBytesAdded(Run run) {
  const auto kilobytes = [](std::string_view field) {
    const std::string status = qor::ReadTextFile("/proc/self/status").value();
    return qor::LeadingInteger<uint64_t>(status.substr(status.find(field) + field.size()));
  };
  malloc_trim(0);
  // Starts the kernel's record of the peak anew.
  std::ofstream("/proc/self/clear_refs") << "5";
  const uint64_t before = kilobytes("VmRSS:");
  run();
  return (static_cast<double>(kilobytes("VmHWM:")) - before) * 1024;
}

}  // namespace bench
