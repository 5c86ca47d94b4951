#pragma once

#include <filesystem>

#include "varnok/files/shaders/shader_search.h"

namespace varnok {

// Fills the plug-in's and the renderer's storage files with the shaders that the shipped list names
// and with the shipped pipelines, so that neither first meets them in play. A marker in the cache
// keeps that to once for each shipped set. Before either opens its storage; returns when done.
void PrepareShaders(const std::filesystem::path& shipped_dir, const std::filesystem::path& game_dir,
                    const std::filesystem::path& cache_dir, const LoadedImage& image);

}  // namespace varnok
