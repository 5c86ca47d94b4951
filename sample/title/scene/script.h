// What the options force on the world, so that pictures can be compared from run to run.
#pragma once

#include "sample/title/scene/scene.h"

namespace sample {

// `frame` counts from 0.
World ApplyScript(const World& world, uint32_t frame);

}  // namespace sample
