#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace prismark {

enum class GlslStage { Vertex, Pixel, Compute };

// Compiles GLSL (version 450 unless the text names another; no includes) to SPIR-V 1.3. On failure
// logs the compiler's message under `name` and returns no words. Any thread.
std::vector<uint32_t> CompileGlsl(GlslStage stage, std::string_view source, const char* name);

}  // namespace prismark
