#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"

namespace test {

// A folder of shell scripts that stand in for the programs that the code under test starts by
// name. While the object lives the folder comes first on PATH, followed only by the system's own
// programs, so that nothing else that the machine has installed is found.
class StandInPrograms : public TempDir {
 public:
  StandInPrograms();

  // Writes, or replaces, the executable script `name`, whose body runs under /bin/sh. The script
  // finds files that the test puts beside it as "$(dirname "$0")/NAME".
  std::filesystem::path Add(std::string_view name, std::string_view body) const;

 private:
  ScopedEnv path_;
};

}  // namespace test
