// The guest executable's header and image.
#include "qor/ppc/executable.h"

#include <string>

#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::Bytes(data, size);
  std::string error;
  const auto executable = qor::ppc::ParseExecutable(file, error);
  if (!executable) return 0;
  // The image is promised to be part of the file's bytes.
  fuzz::Require(executable->image.data() >= file.data() &&
                executable->image.data() + executable->image.size() <= file.data() + file.size());
  return 0;
}
