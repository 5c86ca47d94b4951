// The sample's larger pictures.
#pragma once

#include "sample/tools/bake_files/sketch.h"

namespace sample {

enum class Hour { kDawn, kNoon, kDusk, kNight };

// Islands on the horizon of a calm sea; each hour has its own.
Image PaintSeascape(uint32_t width, uint32_t height, Hour hour);
// The island from above, as the pause page lays a level's map over the world.
Image PaintMinimap();
// The same sheet at every call.
Image PaintPaper(uint32_t width, uint32_t height);

}  // namespace sample
