#include "prismark/prismark.h"

namespace prismark {

void SetAttachedCameraMove(const float*, const float*, const float*) {}

}  // namespace prismark
