#pragma once

#include <string_view>

namespace varnok::update {

// The one order of version texts such as "v0.4.6" and "0.4.7-rc2": part by part as numbers, a
// missing part counting as 0, and a release after its pre-releases.
bool IsNewerVersion(std::string_view a, std::string_view b);

// The text without a leading "v" or "V".
std::string_view WithoutVersionMark(std::string_view version);

}  // namespace varnok::update
