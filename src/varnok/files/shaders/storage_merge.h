// Merges what is new into the cache's storage files, from bytes to bytes. The records that a file
// has already stay in front, as far as they are sound and its header is the expected one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "varnok/files/shaders/shader_search.h"

namespace varnok {

struct MergeCounts {
  // In the shader storage.
  size_t new_shaders = 0;
  size_t existing_shaders = 0;
  // Added to the ".ypso" files.
  size_t descriptions = 0;
  // Added to the renderer's storage.
  size_t shaders = 0;
  size_t translations = 0;
  size_t pipelines = 0;
};

// The ".ysh" file.
std::vector<uint8_t> MergeShaderStorage(std::span<const uint8_t> existing,
                                        std::span<const uint8_t> header,
                                        std::span<const FoundShader> shaders, MergeCounts& counts);

// A ".ypso" file of pipeline descriptions. Empty when the shipped one is too short to be one.
std::optional<std::vector<uint8_t>> MergePipelines(std::span<const uint8_t> existing,
                                                   std::span<const uint8_t> shipped,
                                                   std::string_view name, MergeCounts& counts);

// The renderer's storage, from a shipped ".pmx" file, whose own shaders are passed over. Empty when
// that is no such file.
std::optional<std::vector<uint8_t>> MergeRendererStorage(std::span<const uint8_t> existing,
                                                         std::span<const uint8_t> shipped,
                                                         std::span<const FoundShader> shaders,
                                                         MergeCounts& counts);

}  // namespace varnok
