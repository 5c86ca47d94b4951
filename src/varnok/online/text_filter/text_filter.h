// Screens soldier names and chat for offensive words, through the usual disguises: capitals, digits
// and symbols for letters, stretched letters, and words split up or run together. Only ASCII counts
// as letters. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace varnok::text_filter {

// Judges the words only; length and characters are the caller's matter.
bool NameAllowed(std::string_view name);
// The text with an asterisk for each character of a filtered word.
std::string Censor(std::string_view text);

}  // namespace varnok::text_filter
