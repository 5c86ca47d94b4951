#pragma once

#include <string>
#include <vector>

namespace test {

// Runs a Python script, as an oracle that shares nothing with the code under test, and returns what
// it prints. The test fails when the script does.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments = {});

}  // namespace test
