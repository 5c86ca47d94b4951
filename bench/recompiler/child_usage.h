#pragma once

#include <sys/resource.h>

namespace bench {

// Of all child processes that have ended so far.
inline rusage ChildUsage() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage;
}

// The processor time of the child processes that `run` starts and waits for.
double ChildSeconds(auto run) {
  const auto seconds = [](const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  };
  const double before = seconds(ChildUsage());
  run();
  return seconds(ChildUsage()) - before;
}

}  // namespace bench
