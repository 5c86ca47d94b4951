#include "qor/cvar/flag_text.h"

#include <fmt/core.h>

#include <cstdlib>

#include "qor/base/text.h"
#include "qor/cvar/flag.h"

namespace qor::cvar {

bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  const std::string terminated(text);
  char* end = nullptr;
  value = std::strtod(terminated.c_str(), &end);
  return end == terminated.c_str() + terminated.size();
}

bool FromText(std::string_view text, bool& value) {
  value = text == "1" || text == "yes" || text == "true";
  return value || text == "0" || text == "no" || text == "false" || text.empty();
}

bool FromText(std::string_view text, int32_t& value) {
  const std::optional<int32_t> number = ParseInteger<int32_t>(text);
  value = number.value_or(0);
  return number.has_value();
}

bool FromText(std::string_view text, double& value) { return ParseDouble(text, value); }

bool FromText(std::string_view text, std::string& value) {
  value = text;
  return true;
}

std::string ToText(bool value) { return value ? "true" : "false"; }
std::string ToText(int32_t value) { return std::to_string(value); }
std::string ToText(double value) { return fmt::format("{:f}", value); }

}  // namespace qor::cvar
