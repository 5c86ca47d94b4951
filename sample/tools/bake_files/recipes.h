// What the sample's game files hold.
#pragma once

#include <optional>

#include "sample/tools/bake_files/typeface.h"

namespace sample {

using Files = std::vector<NamedFile>;

// Each adds archives, named relative to the folder dist/xenon.
void AddMenuArchives(const Typefaces& faces, Files& archives);
void AddOverlayArchive(const Typefaces& faces, Files& archives);
void AddLevelArchives(Files& archives);
void AddShaderArchive(Files& archives);

// The shader list and the pipeline files that ship beside the program. Empty when the executable
// lacks a shader.
std::optional<Files> ShippedShaderFiles(const Bytes& executable);

}  // namespace sample
