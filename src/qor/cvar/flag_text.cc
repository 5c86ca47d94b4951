#include "qor/cvar/flag_text.h"

#include <charconv>
#include <cstdlib>

#include "qor/cvar/flag.h"

namespace qor::cvar {

bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  const std::string terminated(text);
  char* end = nullptr;
  const double number = std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return false;
  value = number;
  return true;
}

bool FromText(std::string_view text, bool& value) {
  value = text == "1" || text == "yes" || text == "true";
  return value || text == "0" || text == "no" || text == "false" || text.empty();
}

bool FromText(std::string_view text, int32_t& value) {
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

bool FromText(std::string_view text, double& value) { return ParseDouble(text, value); }

bool FromText(std::string_view text, std::string& value) {
  value = text;
  return true;
}

std::string ToText(bool value) { return value ? "true" : "false"; }
std::string ToText(int32_t value) { return std::to_string(value); }
// Six decimals, as "{:f}" gives them; `to_chars` reaches them without big-number arithmetic, which
// matters to the pages that read many numbers each frame.
std::string ToText(double value) {
  // The largest double has 309 digits before the point.
  char text[320];
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6).ptr;
  return std::string(text, end);
}

}  // namespace qor::cvar
