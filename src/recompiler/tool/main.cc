// Translates a guest executable into C++ units; see README.md in the parent folder.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qor/base/file.h"
#include "recompiler/input/config.h"
#include "recompiler/input/program.h"
#include "recompiler/output/folder.h"
#include "recompiler/output/units.h"

namespace recompiler {
namespace {

// Returns at the first input step that gives no result. `executable` has to live until the end,
// because the program refers to its bytes instead of owning them. Leaving the function destroys
// `output`, which clears away its temporaries before main prints the messages.
void Recompile(const char* executable_path, const char* config_path, const char* folder,
               Diagnostics& diagnostics) {
  const auto executable = qor::ReadFile(executable_path);
  if (!executable) return diagnostics.Error("cannot read {}: {}", executable_path, strerror(errno));
  const auto config_text = qor::ReadTextFile(config_path);
  if (!config_text) return diagnostics.Error("cannot read {}: {}", config_path, strerror(errno));

  std::optional<Config> config = ParseConfig(*config_text, diagnostics);
  if (!config) return;
  const auto program = Program::Create(*executable, std::move(*config), diagnostics);
  if (!program) return;
  OutputFolder output(folder, diagnostics);
  GenerateUnits(*program, output, diagnostics);
  // Reached even if generating reported errors; Commit then puts nothing in place.
  output.Commit();
}

}  // namespace
}  // namespace recompiler

int main(int argc, char** argv) {
  if (argc != 4) {
    fmt::print(stderr, "usage: recompiler EXECUTABLE CONFIG OUTPUT_FOLDER\n");
    return 2;
  }
  recompiler::Diagnostics diagnostics;
  recompiler::Recompile(argv[1], argv[2], argv[3], diagnostics);
  // Warnings are printed whether or not the run failed. The exit status is 2 for a wrong argument
  // count, 1 for a failed run and 0 otherwise.
  for (const std::string& warning : diagnostics.warnings()) {
    fmt::print(stderr, "recompiler: warning: {}\n", warning);
  }
  for (const std::string& error : diagnostics.errors()) {
    fmt::print(stderr, "recompiler: error: {}\n", error);
  }
  return diagnostics.failed() ? 1 : 0;
}
