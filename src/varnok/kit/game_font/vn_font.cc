#include "varnok/kit/game_font/vn_font.h"

namespace varnok {

bool VnFontReadyNamed(std::string_view, const std::filesystem::path&,
                      const std::filesystem::path&) {
  return false;
}

bool VnTextNamed(std::string_view, ImDrawList*, ImVec2, float, ImU32, std::string_view, float) {
  return false;
}

float VnTextWidthNamed(std::string_view, std::string_view, float, float) { return 0; }

void VnFontDebug(ImDrawList*) {}

}  // namespace varnok
