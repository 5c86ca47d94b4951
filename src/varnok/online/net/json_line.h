// The one-line JSON of the backend's protocols and the status file. Reading is a flat search that
// knows no nesting, and writing keeps the spacing that the other side looks for.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The value of the first member of that name anywhere in the text: a string's text, "true",
// "false", a number's whole part, or an array's items joined by colons. Empty for anything else.
std::string JsonField(std::string_view text, std::string_view name);
// The string whose opening quote stands at `position`. A control character becomes a blank.
std::string JsonString(std::string_view text, size_t position);

// The object or array that the text begins with; empty when it does not close.
std::string_view LeadingJsonObject(std::string_view text);
// Each object that begins with `opening`, such as `{"gid"`, up to one that does not close.
std::vector<std::string_view> CutJsonObjects(std::string_view text, std::string_view opening);

// The text as a JSON string of ASCII characters.
std::string JsonQuote(std::string_view text);

// Builds an object, member by member: JsonLine().Text("op", "find").Number("port", 1).str().
class JsonLine {
 public:
  JsonLine& Text(std::string_view name, std::string_view text) {
    return Raw(name, JsonQuote(text));
  }
  JsonLine& Number(std::string_view name, std::integral auto number) {
    return Raw(name, std::to_string(number));
  }
  JsonLine& Bool(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
  JsonLine& Texts(std::string_view name, std::span<const std::string> texts);
  // `json` is a value as it is to stand in the line.
  JsonLine& Raw(std::string_view name, std::string_view json);
  JsonLine& Append(const JsonLine& more);

  std::string str() const { return '{' + members_ + '}'; }

 private:
  void AppendMembers(std::string_view members);

  std::string members_;
};

}  // namespace varnok
