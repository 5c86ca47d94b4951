#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

namespace prismark::gfx {

// Every triangle is degenerate, so that running the commands takes little time.
inline constexpr std::string_view kDegenerateVertexGlsl = R"(
layout(binding = 0) uniform Constants { vec4 position; };
void main() { gl_Position = position; })";

// The baseline of draw recording: in Vulkan alone, each draw copies so many bytes of constants,
// binds its descriptor set and draws.
void TimeBareDraws(benchmark::State& state, uint32_t draws, uint32_t constant_bytes);

}  // namespace prismark::gfx
