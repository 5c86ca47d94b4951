// The player's settings file, loaded and saved as every start does. A save may tidy what another
// program wrote, but once the program has rewritten the file, further starts leave it unchanged.
#include "varnok/settings/settings.h"

#include <optional>
#include <string>

#include "qor/base/file.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string LoadAndSave(const std::filesystem::path& file) {
  varnok::Settings settings(file);
  settings.Load();
  settings.Set("fuzz.key", "value");
  fuzz::Require(settings.Save());
  const std::optional<std::string> saved = qor::ReadTextFile(file);
  fuzz::Require(saved.has_value());
  return *saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::ScratchFile("settings.txt", fuzz::Bytes(data, size));
  LoadAndSave(file);
  const std::string rewritten = LoadAndSave(file);
  fuzz::Require(LoadAndSave(file) == rewritten);
  return 0;
}
