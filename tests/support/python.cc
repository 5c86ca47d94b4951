/*
 * Runs the script in a child interpreter; a failure is recorded without ending the test, so the
 * caller still gets a result.
 */
#include "tests/support/python.h"

#include <gtest/gtest.h>

#include "qor/base/process.h"
#include "tests/support/paths.h"

namespace test {

std::string RunPython(const std::string& script, const std::vector<std::string>& arguments) {
  // The script may import the modules beside this file.
  const std::string prelude =
      "import sys; sys.path.append(r'''" + SourceDir() + "/tests/support''')\n";
  std::vector<std::string> command{Python(), "-B", "-c", prelude + script};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // A child that cannot be run counts as exit code -1, which fails the check below.
  const qor::ProcessResult result = qor::RunProcess({command}).value_or(qor::ProcessResult{-1});
  EXPECT_EQ(result.exit_code, 0) << script;
  return result.output;
}

}  // namespace test
