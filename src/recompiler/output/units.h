#pragma once

#include "recompiler/diagnostics.h"
#include "recompiler/input/program.h"
#include "recompiler/output/folder.h"

namespace recompiler {

// Translates the whole program: the units with their declaration headers, the shared header, the
// image description and the registration unit.
void GenerateUnits(const Program& program, OutputFolder& folder, Diagnostics& diagnostics);

}  // namespace recompiler
