/*
 * Builds the environment that loads the counting layer into a program, and reads back the lines
 * that the layer appended to the report. MadeBetween then compares two of those lines kind by
 * kind. A missing report reads as an empty one.
 */
#include "tests/support/vulkan_objects/vulkan_objects.h"

#include <fmt/format.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/paths.h"

namespace test {

std::vector<std::string> VulkanObjectCountsEnvironment(const std::filesystem::path& report) {
  return {"VK_LAYER_PATH=" + BinaryDir() + "/object_counts",
          "VK_INSTANCE_LAYERS=VK_LAYER_VN_object_counts",
          fmt::format("{}={}", kVulkanObjectReportVariable, report.native())};
}

std::vector<VulkanObjectCounts> ReadVulkanObjectReport(const std::filesystem::path& report) {
  std::vector<VulkanObjectCounts> lines;
  const std::string text = qor::ReadTextFile(report).value_or("");
  for (std::string_view line : qor::SplitLines(text)) {
    if (!qor::ConsumePrefix(line, "present ")) continue;
    const std::vector<std::string_view> numbers = qor::Split(line, ' ');
    // A whole line has 23 numbers, the picture's and 22 counts; one with more or fewer is skipped.
    // A number that does not parse becomes 0.
    if (numbers.size() != kVulkanObjectKindCount + 1) continue;
    VulkanObjectCounts counts{.present = qor::ParseInteger<uint64_t>(numbers[0]).value_or(0)};
    for (size_t kind = 0; kind < kVulkanObjectKindCount; ++kind) {
      counts.made[kind] = qor::ParseInteger<uint64_t>(numbers[kind + 1]).value_or(0);
    }
    lines.push_back(counts);
  }
  return lines;
}

std::string MadeBetween(const VulkanObjectCounts& before, const VulkanObjectCounts& after) {
  std::string made;
  for (size_t kind = 0; kind < kVulkanObjectKindCount; ++kind) {
    if (after.made[kind] == before.made[kind]) continue;
    // The cast restores the sign of the unsigned difference: 5 then 8 gives +3, and 8 then 5 gives
    // -3.
    made += fmt::format("{}{} {:+}", made.empty() ? "" : ", ", kVulkanObjectKindNames[kind],
                        static_cast<int64_t>(after.made[kind] - before.made[kind]));
  }
  return made;
}

}  // namespace test
