#include "varnok/steam/steam_input.h"

#include <fmt/core.h>

#include <vector>

#include "qor/base/text.h"

namespace varnok::steam {
namespace {

constexpr std::string_view kSettingKey = "UseSteamControllerConfig";

struct Token {
  enum class Kind { kString, kOpen, kClose };

  Kind kind;
  size_t start;
  size_t end;
  // Between a string's quotes, escapes as written.
  std::string_view text;
  // For an opening bracket, the index of its closing one.
  size_t match = 0;
};
using Kind = Token::Kind;
using Tokens = std::vector<Token>;

// The index of the quote that closes the string at `start`; past the text when there is none.
size_t StringEnd(std::string_view text, size_t start) {
  size_t at = start + 1;
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  return at;
}

std::optional<Tokens> Tokenise(std::string_view text) {
  Tokens tokens;
  std::vector<size_t> open;
  for (size_t at = 0; (at = text.find_first_not_of(" \t\r\n", at)) != text.npos;) {
    if (text.substr(at).starts_with("//")) {
      at = text.find('\n', at);
      continue;
    }
    if (text[at] == '"') {
      const size_t quote = StringEnd(text, at);
      if (quote >= text.size()) return std::nullopt;
      tokens.push_back({Kind::kString, at, quote + 1, text.substr(at + 1, quote - at - 1)});
    } else if (text[at] == '{') {
      open.push_back(tokens.size());
      tokens.push_back({Kind::kOpen, at, at + 1});
    } else if (text[at] == '}' && !open.empty()) {
      tokens[open.back()].match = tokens.size();
      open.pop_back();
      tokens.push_back({Kind::kClose, at, at + 1});
    } else {
      return std::nullopt;
    }
    at = tokens.back().end;
  }
  if (!open.empty()) return std::nullopt;
  return tokens;
}

// Among the pairs from token `first` to the end of their block, the value of that key and kind.
const Token* FindValue(const Tokens& tokens, size_t first, std::string_view key, Kind kind) {
  for (size_t at = first; at + 1 < tokens.size() && tokens[at].kind == Kind::kString;) {
    const Token& value = tokens[at + 1];
    if (value.kind == Kind::kClose) break;
    if (value.kind == kind && qor::EqualsIgnoreCase(tokens[at].text, key)) return &value;
    at = value.kind == Kind::kOpen ? value.match + 1 : at + 2;
  }
  return nullptr;
}

// Puts lines, which end in LF, in front of a closing bracket, with the text's own line ends.
std::string InsertBefore(std::string_view text, const Token& bracket, std::string lines) {
  const std::string_view head = qor::TrimEnd(text.substr(0, bracket.start), " \t\r");
  const bool bracket_begins_line = head.ends_with('\n');
  if (!bracket_begins_line) lines.insert(0, "\n");
  if (qor::Contains(text, "\r\n")) lines = qor::ReplaceAll(lines, "\n", "\r\n");
  return std::string(text).insert(bracket_begins_line ? head.size() : bracket.start, lines);
}

}  // namespace

std::optional<std::string> WithSteamInputOff(std::string_view config, uint32_t app_id) {
  const std::optional<Tokens> tokens = Tokenise(config);
  const Token* root = tokens ? FindValue(*tokens, 0, "UserLocalConfigStore", Kind::kOpen) : nullptr;
  if (!root) return std::nullopt;
  const auto find_in = [&](const Token* block, std::string_view key, Kind kind) {
    return FindValue(*tokens, block - tokens->data() + 1, key, kind);
  };
  const auto add_to = [&](const Token* block, std::string lines) {
    return InsertBefore(config, (*tokens)[block->match], std::move(lines));
  };
  const std::string setting_line = fmt::format("\t\t\t\"{}\"\t\t\"0\"\n", kSettingKey);
  const std::string app_lines = fmt::format("\t\t\"{}\"\n\t\t{{\n{}\t\t}}\n", app_id, setting_line);

  const Token* apps = find_in(root, "apps", Kind::kOpen);
  if (!apps) return add_to(root, "\t\"apps\"\n\t{\n" + app_lines + "\t}\n");
  const Token* app = find_in(apps, std::to_string(app_id), Kind::kOpen);
  if (!app) return add_to(apps, app_lines);
  const Token* setting = find_in(app, kSettingKey, Kind::kString);
  if (!setting) return add_to(app, setting_line);
  return std::string(config).replace(setting->start, setting->end - setting->start, "\"0\"");
}

}  // namespace varnok::steam
