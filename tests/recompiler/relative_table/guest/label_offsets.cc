// Computed gotos that the program writes itself. No compiler option turns its offsets between
// labels into addresses; a table of the labels' addresses is what the tool can follow.

#include <stdint.h>

#define OFFSET_OF(label) \
  static_cast<int32_t>(reinterpret_cast<intptr_t>(&&label) - reinterpret_cast<intptr_t>(&&add))

extern "C" uint32_t StepByOffsets(uint32_t op, uint32_t value) {
  static const int32_t kOffsets[] = {OFFSET_OF(add), OFFSET_OF(twice), OFFSET_OF(flip)};
  if (op > 2) return value;
  goto*(static_cast<char*>(&&add) + kOffsets[op]);
add:
  return value + 1;
twice:
  return value * 2;
flip:
  return ~value;
}

extern "C" uint32_t StepByAddresses(uint32_t op, uint32_t value) {
  static void* const kLabels[] = {&&add, &&twice, &&flip};
  if (op > 2) return value;
  goto* kLabels[op];
add:
  return value + 1;
twice:
  return value * 2;
flip:
  return ~value;
}

// The offsets are added to an address that the caller gives, which the tool cannot follow: it
// cannot tell whether a switch or the program made them.
extern "C" uint32_t StepFromAGivenBase(const char* base, uint32_t op, uint32_t value) {
  static const int32_t kOffsets[] = {OFFSET_OF(add), OFFSET_OF(twice), OFFSET_OF(flip)};
  if (op > 2) return value;
  goto*(base + kOffsets[op]);
add:
  return value + 1;
twice:
  return value * 2;
flip:
  return ~value;
}
