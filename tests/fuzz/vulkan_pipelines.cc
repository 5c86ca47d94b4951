// The plug-in's file of pipeline descriptions, for both render-target paths.
#include "qor/graphics/vulkan/pipeline/pipeline_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::graphics::vulkan::pipeline_file;
  for (const bool interlock : {false, true}) {
    const Contents contents = Parse(fuzz::Bytes(data, size), interlock);
    fuzz::Require(contents.intact_size <= size);
  }
  return 0;
}
