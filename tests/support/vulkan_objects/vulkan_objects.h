// The Vulkan objects that a program makes, counted by a layer of the tests' own as the program
// runs, for cases that show that its frames make none once warm.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/vulkan_objects/kinds.h"

namespace test {

// The environment of a program whose objects the layer counts into the file `report`. The test
// NEEDS test_object_counts.
std::vector<std::string> VulkanObjectCountsEnvironment(const std::filesystem::path& report);

// What the process had made when it presented its `present`th picture.
struct VulkanObjectCounts {
  uint64_t present = 0;
  std::array<uint64_t, kVulkanObjectKindCount> made{};
};

// The report's lines, in the order of the pictures; empty when there is no report.
std::vector<VulkanObjectCounts> ReadVulkanObjectReport(const std::filesystem::path& report);

// What was made between the two, such as "image views +3, framebuffers +1"; empty when nothing
// was.
std::string MadeBetween(const VulkanObjectCounts& before, const VulkanObjectCounts& after);

}  // namespace test
