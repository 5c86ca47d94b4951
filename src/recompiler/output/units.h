#pragma once

#include <map>
#include <string>

#include "recompiler/diagnostics.h"
#include "recompiler/input/program.h"

namespace recompiler {

// The texts of generated files, by file name.
using GeneratedFiles = std::map<std::string, std::string>;

// Translates the whole program: the units with their declaration headers, the shared header, the
// image description and the registration unit. Empty when any routine cannot be translated.
GeneratedFiles GenerateUnits(const Program& program, Diagnostics& diagnostics);

}  // namespace recompiler
