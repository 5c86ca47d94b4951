// The renderer's storage file of shaders, translations and pipelines, read and cut back to what is
// sound as a start does.
#include <vector>

#include "prismark/draw/storage/pipeline_storage.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prismark::storage::Records records;
  const size_t sound = prismark::storage::ReadRecords(fuzz::Bytes(data, size), records);
  fuzz::Require(sound <= size);
  for (const auto& pipeline : records.pipelines) pipeline.key();

  prismark::storage::Records opened;
  prismark::PipelineStorage storage;
  fuzz::Require(
      storage.Open(fuzz::ScratchFile("renderer.pipelines", fuzz::Bytes(data, size)), opened));
  fuzz::Require(opened.shaders.size() == records.shaders.size() &&
                opened.pipelines.size() == records.pipelines.size());
  return 0;
}
