// The text forms of flag values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::cvar {

// "1", "yes" and "true" are true; "0", "no", "false" and the empty text are false.
bool FromText(std::string_view text, bool& value);
// What follows the digits is passed over.
bool FromText(std::string_view text, int32_t& value);
bool FromText(std::string_view text, double& value);
bool FromText(std::string_view text, std::string& value);

std::string ToText(bool value);
std::string ToText(int32_t value);
std::string ToText(double value);
inline std::string ToText(std::string value) { return value; }

}  // namespace qor::cvar
