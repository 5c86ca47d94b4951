// The player's settings file, loaded and saved as every start does. A save may tidy what another
// program wrote, but what a save wrote must load back as it was.
#include "varnok/settings/settings.h"

#include "tests/fuzz/fuzz_input.h"

namespace {

varnok::Settings::Values LoadAndSave(const std::filesystem::path& file) {
  varnok::Settings settings(file);
  settings.Load();
  settings.Set("fuzz.key", "value");
  fuzz::Require(settings.Save());
  return settings.values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::ScratchFile("settings.txt", fuzz::Bytes(data, size));
  LoadAndSave(file);
  const varnok::Settings::Values saved = LoadAndSave(file);
  fuzz::Require(LoadAndSave(file) == saved);
  return 0;
}
