/*
 * Reads single fields out of JSON text without building a tree, and writes JSON objects member by
 * member. JsonField finds a name and hands strings to JsonString and arrays to JoinedItems;
 * LeadingJsonObject and CutJsonObjects cut whole objects out of longer text. On the way out, texts
 * pass through JsonQuote, and members come together in AppendMembers.
 */
#include "varnok/online/net/json_line.h"

#include <fmt/format.h>

#include <algorithm>

#include "qor/base/text.h"

namespace varnok {
namespace {

constexpr char32_t kHighSurrogates = 0xD800, kLowSurrogates = 0xDC00, kSurrogateBits = 0x3FF;
constexpr char32_t kFirstPaired = 0x10000, kReplacement = 0xFFFD;
constexpr size_t kEscapeSize = std::string_view("\\u0000").size();

// Clears the low ten bits and compares the rest: 0xDE00 and 0xDC41 both give 0xDC00, a low
// surrogate.
bool IsAmong(char32_t unit, char32_t surrogates) { return (unit & ~kSurrogateBits) == surrogates; }

// The number of the "\u" escape that the text begins with; a bad digit ends it early.
std::optional<char32_t> EscapedUnit(std::string_view text) {
  if (!text.starts_with("\\u") || text.size() < kEscapeSize) return std::nullopt;
  // from_chars leaves this 0 when even the first digit is bad.
  uint32_t unit = 0;
  std::from_chars(text.data() + 2, text.data() + kEscapeSize, unit, 16);
  return unit;
}

// Takes a "\u" escape, or a pair of them, off the front.
std::optional<char32_t> ConsumeEscapedCharacter(std::string_view& text) {
  const std::optional<char32_t> first = EscapedUnit(text);
  if (!first) return std::nullopt;
  text.remove_prefix(kEscapeSize);
  if (!IsAmong(*first, kHighSurrogates))
    return IsAmong(*first, kLowSurrogates) ? kReplacement : *first;
  const char32_t second = EscapedUnit(text).value_or(0);
  // The second escape is not taken off here, so the next call decodes it as a character of its
  // own.
  if (!IsAmong(second, kLowSurrogates)) return kReplacement;
  text.remove_prefix(kEscapeSize);
  // Each half carries ten bits: 0xD83D and 0xDE00 give 0x3D << 10 | 0x200, which is 0xF600, and
  // with 0x10000 added 0x1F600.
  return kFirstPaired + ((*first & kSurrogateBits) << 10 | (second & kSurrogateBits));
}

char ConsumeByte(std::string_view& text) {
  // The text must not be empty. A backslash that is its last byte is taken literally, so front()
  // below still has a byte to read.
  const bool escaped = text.size() > 1 && qor::ConsumePrefix(text, "\\");
  const char byte = text.front();
  text.remove_prefix(1);
  return escaped && (byte == 'n' || byte == 'r' || byte == 't') ? ' ' : byte;
}

std::string JoinedItems(std::string_view array) {
  // An array such as ["host", 1003] comes out as host:1003, the form that the address parsers
  // take.
  std::string items(array.substr(0, array.find(']')));
  std::erase_if(items, [](char c) { return c == ' ' || c == '"'; });
  std::ranges::replace(items, ',', ':');
  return items;
}

}  // namespace

std::string JsonString(std::string_view text, size_t position) {
  // The position is that of the opening quote; the minimum keeps the cut within the text. A string
  // that is not closed runs to the end.
  text.remove_prefix(std::min(position + 1, text.size()));
  std::string value;
  while (!text.empty() && text.front() != '"') {
    if (const std::optional<char32_t> character = ConsumeEscapedCharacter(text)) {
      qor::AppendUtf8(value, *character);
    } else {
      value += ConsumeByte(text);
    }
  }
  // A stranger's text goes on into log lines and the settings file, where a line break would count.
  return qor::BlankControls(value);
}

std::string JsonField(std::string_view text, std::string_view name) {
  // The colon must directly follow the quoted name, as Raw writes it. The first match counts, at
  // whatever depth it stands.
  const std::string key = fmt::format("\"{}\":", name);
  const size_t at = text.find(key);
  if (at == text.npos) return {};
  std::string_view value = qor::TrimStart(text.substr(at + key.size()), " ");
  if (value.starts_with('"')) return JsonString(value, 0);
  if (value.starts_with("true")) return "true";
  if (value.starts_with("false")) return "false";
  if (qor::ConsumePrefix(value, "[")) return JoinedItems(value);
  // Gives a number's leading digits and sign, so -12.5 yields -12, and null yields an empty
  // string.
  return std::string(value.substr(0, value.find_first_not_of("-0123456789")));
}

std::string_view LeadingJsonObject(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      in_string = !in_string;
    } else if (in_string) {
      // Skips the byte after a backslash, so that an escaped quote does not end the string.
      at += c == '\\';
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return text.substr(0, at + 1);
    }
  }
  return {};
}

std::vector<std::string_view> CutJsonObjects(std::string_view text, std::string_view opening) {
  std::vector<std::string_view> objects;
  for (size_t at = text.find(opening); at != text.npos;) {
    const std::string_view object = LeadingJsonObject(text.substr(at));
    if (object.empty()) break;
    objects.push_back(object);
    // Goes on behind the object, so an opening nested inside it is not cut out a second time.
    at = text.find(opening, at + object.size());
  }
  return objects;
}

std::string JsonQuote(std::string_view text) {
  std::string json = "\"";
  const auto escape = [&](uint32_t unit) { json += fmt::format("\\u{:04x}", unit); };
  while (!text.empty()) {
    const std::optional<char32_t> character = qor::ConsumeUtf8(text);
    const char32_t code = character.value_or(static_cast<uint8_t>(text.empty() ? 0 : text.front()));
    if (!character) text.remove_prefix(1);
    if (code >= kFirstPaired) {
      escape(kHighSurrogates | (code - kFirstPaired) >> 10);
      escape(kLowSurrogates | (code & kSurrogateBits));
    } else if (code < ' ' || code >= 0x7F) {
      // Escaping control characters and everything from 0x7F up keeps the result plain ASCII
      // without line breaks, which a protocol of one message per line relies on.
      escape(code);
    } else {
      if (code == '"' || code == '\\') json += '\\';
      json += static_cast<char>(code);
    }
  }
  return json + '"';
}

JsonLine& JsonLine::Texts(std::string_view name, std::span<const std::string> texts) {
  std::vector<std::string> quoted;
  for (const std::string& text : texts) quoted.push_back(JsonQuote(text));
  return Raw(name, fmt::format("[{}]", fmt::join(quoted, ", ")));
}

JsonLine& JsonLine::Raw(std::string_view name, std::string_view json) {
  // Neither argument is escaped or checked, so the caller must pass a plain name and finished
  // JSON.
  AppendMembers(fmt::format("\"{}\": {}", name, json));
  return *this;
}

JsonLine& JsonLine::Append(const JsonLine& more) {
  AppendMembers(more.members_);
  return *this;
}

void JsonLine::AppendMembers(std::string_view members) {
  // The separator goes in only between two non-empty parts, so appending an empty line leaves no
  // stray comma.
  if (!members_.empty() && !members.empty()) members_ += ", ";
  members_ += members;
}

}  // namespace varnok
