// Small scenes for the ways of drawing that the island has no use for. Each paints cells of a grid
// over a dark grey screen in plain colours, which tests/sample/title/scene_test.cc lists.
#pragma once

#include <stdint.h>

namespace sample {

struct Trial {
  const char* name;
  void (*draw)(uint32_t frame);
};

// Null for any other name.
const Trial* FindTrial(const char* name);
// Leaves the picture in target 0.
void DrawTrial(const Trial& trial, uint32_t frame);

}  // namespace sample
