#pragma once

#include <cstdint>
#include <string>

#include "prismark/diagnostics/verify/findings.h"
#include "prismark/profile/profile.h"
#include "qor/system/graphics_system.h"

namespace prismark::observer {

// Counts one execution of the snapshot's draw and adds what differs to `mismatches`. True when it
// is the first execution and nothing differs that the shaders could have read.
bool Compare(const Profile& profile, Snapshot& snapshot, const qor::system::GpuDrawInfo& draw,
             Mismatches& mismatches);

}  // namespace prismark::observer
