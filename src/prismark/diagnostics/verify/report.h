#pragma once

#include "prismark/diagnostics/verify/findings.h"

namespace prismark::observer {

// Writes the findings to the log.
void Report(const Findings& findings);

}  // namespace prismark::observer
