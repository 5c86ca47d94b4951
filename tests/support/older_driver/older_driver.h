#pragma once

#include <string>
#include <vector>

namespace test {

// The environment of a program that should see a driver whose devices offer no
// VK_KHR_dynamic_rendering. The test NEEDS test_older_driver.
std::vector<std::string> OlderDriverEnvironment();

}  // namespace test
