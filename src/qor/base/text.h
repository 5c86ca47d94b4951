// Helpers for byte strings. Letter case and white space are those of ASCII, whatever the locale.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

inline constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return ToLower(c) >= 'a' && ToLower(c) <= 'z'; }

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string_view Trim(std::string_view text, std::string_view blanks = kWhiteSpace);
std::string_view TrimStart(std::string_view text, std::string_view blanks = kWhiteSpace);
std::string_view TrimEnd(std::string_view text, std::string_view blanks = kWhiteSpace);
// Removes the prefix when the text begins with it.
bool ConsumePrefix(std::string_view& text, std::string_view prefix);
// Keeps empty fields, so an empty text gives one empty field.
std::vector<std::string_view> Split(std::string_view text, char separator);
// Lines end in LF or CRLF; the last one may lack its end.
std::vector<std::string_view> SplitLines(std::string_view text);
// Every control character becomes one blank, so that a stranger's text stays on its line and sends
// a terminal no command: the bytes below 32, DEL, and the controls U+0080 to U+009F in UTF-8.
std::string BlankControls(std::string_view text);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// How many bytes must be inserted, removed or replaced to make one text the other.
size_t EditDistance(std::string_view a, std::string_view b);

// Empty unless the whole text is one number that fits.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// The decimal number that the text begins with after any white space; 0 when there is none or it
// does not fit.
template <std::integral T>
T LeadingInteger(std::string_view text) {
  text = Trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  T value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Whether the text is not empty and holds nothing but decimal, or hexadecimal, digits.
inline bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}
inline bool AllHexDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

// Two lower-case digits a byte.
std::string ToHex(std::span<const uint8_t> bytes);

void AppendUtf8(std::string& text, char32_t code_point);
// Takes one well-formed character off the front; empty, with the text unchanged, when there is
// none.
std::optional<char32_t> ConsumeUtf8(std::string_view& text);
// At most `size` bytes of the text, without cutting a character.
std::string_view CutUtf8(std::string_view text, size_t size);

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qor
