#include "varnok/kit/list_shot/list_shot.h"

namespace varnok {

void VnListShotSetDir(const std::filesystem::path&) {}

bool VnListShotShowing(int, int) { return false; }

}  // namespace varnok
