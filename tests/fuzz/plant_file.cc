// The file of plant pictures that the grass draws with.
#include "prismark/scene/plant_file/plant_file.h"

#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto plants = prismark::PlantFile::Parse(fuzz::Bytes(data, size));
  if (!plants) return 0;
  fuzz::Require(plants->kinds.size() <= prismark::PlantFile::kMostKinds);
  for (const prismark::VegKind& kind : plants->kinds) {
    // Four bytes a pixel: a side of 4 gives 64 bytes. Leading with size_t makes the whole product
    // at least that wide.
    fuzz::Require(kind.pixels.size() == size_t{4} * plants->side * plants->side);
  }
  // Only the side and the number of kinds are compared after the round trip, not pixels or
  // colours.
  const auto again = prismark::PlantFile::Parse(plants->Serialize());
  fuzz::Require(again && again->side == plants->side &&
                again->kinds.size() == plants->kinds.size());
  return 0;
}
