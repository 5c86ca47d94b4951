#pragma once

#include <cstdint>
#include <span>
#include <thread>

namespace prismark {

// Starts a thread that reads all of `memory` once, so that later first reads take no mapping
// faults. Pages without access are counted and do not fault.
std::jthread MapAhead(std::span<const uint8_t> memory);

}  // namespace prismark
