#pragma once

#include <filesystem>

#include "recompiler/diagnostics.h"
#include "recompiler/output/units.h"

namespace recompiler {

// Brings `folder` up to date. A file that already has its text is left alone, so that it is not
// compiled again; no file is replaced before all are written; units of an earlier, larger
// translation are removed.
void UpdateFolder(const std::filesystem::path& folder, const GeneratedFiles& files,
                  Diagnostics& diagnostics);

}  // namespace recompiler
