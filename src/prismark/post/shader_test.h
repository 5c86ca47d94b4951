// Compiles shaders of the post-processing passes without a device. Each function returns how many
// failed; the compiler's messages are in the log. Any thread.
#pragma once

namespace prismark {

int TestTaaShaders();
int TestMotionBlurShaders();
// Those two's and CMAA 2's, ten in all.
int TestUtilityShaders();

}  // namespace prismark
