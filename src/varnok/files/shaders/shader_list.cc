/*
 * Parses the shader list line by line: a line that begins with '#' may add header bytes, and the
 * others become entries, are counted as malformed or are passed over. TakeToken eats its text from
 * the front, so the order of the calls is the order of the fields, and the reader for each source
 * goes on where ReadShader stopped.
 */
#include "varnok/files/shaders/shader_list.h"

#include <algorithm>
#include <optional>

#include "qor/base/text.h"

namespace varnok {
namespace {

using qor::ParseInteger;

template <typename T>
std::optional<T> ParseHex(std::string_view text) {
  // Strips one prefix at most; digits without one are read as hexadecimal too.
  qor::ConsumePrefix(text, "0x") || qor::ConsumePrefix(text, "0X");
  return ParseInteger<T>(text, 16);
}

// Empty at the line's end.
std::string_view TakeToken(std::string_view& text) {
  text = qor::TrimStart(text);
  const std::string_view token = text.substr(0, text.find_first_of(qor::kWhiteSpace));
  text.remove_prefix(token.size());
  return token;
}

void ReadComment(std::string_view comment, std::vector<uint8_t>& header) {
  constexpr std::string_view kWord = "header ";
  const size_t at = comment.find(kWord);
  if (at == comment.npos) return;
  // Takes up to 16 digits, or 8 bytes. A pair that is not hexadecimal ends the reading but keeps
  // the bytes before it.
  for (auto digits = comment.substr(at + kWord.size(), 16); digits.size() >= 2;
       digits.remove_prefix(2)) {
    const auto byte = ParseInteger<uint8_t>(digits.substr(0, 2), 16);
    if (!byte) return;
    header.push_back(*byte);
  }
}

// A token without a colon is both the word and the mask.
std::optional<ShaderList::Patch> ReadPatch(std::string_view token) {
  const size_t colon = token.find(':');
  const auto word = ParseInteger<uint32_t>(token.substr(0, colon));
  // The word is decimal and the mask hexadecimal: "12:ff" flips bits of word 12, and a bare "10"
  // means word 10 with mask 0x10.
  const auto mask = ParseHex<uint32_t>(colon == token.npos ? token : token.substr(colon + 1));
  return word && mask ? std::optional(ShaderList::Patch{*word, *mask}) : std::nullopt;
}

bool ReadExecutablePlace(std::string_view text, ShaderList::Line& line) {
  const auto address = ParseHex<uint32_t>(TakeToken(text));
  line.position = address.value_or(0);
  return address.has_value();
}

bool ReadArchivePlace(std::string_view text, ShaderList::Line& line) {
  line.archive = TakeToken(text);
  // Tokens end at white space, so a space inside an entry's name has to come as %20.
  line.entry = qor::ReplaceAll(TakeToken(text), "%20", " ");
  const auto offset = ParseInteger<uint32_t>(TakeToken(text));
  line.position = offset.value_or(0);
  for (auto token = TakeToken(text); !token.empty(); token = TakeToken(text)) {
    const auto patch = ReadPatch(token);
    if (!patch) return false;
    line.patches.push_back(*patch);
  }
  return offset.has_value();
}

void ReadShader(std::string_view text, ShaderList& list) {
  const auto hash = ParseHex<uint64_t>(TakeToken(text));
  // Braced initialisers run in order, which takes the type's token before the size's.
  ShaderList::Line line{.hash = hash.value_or(0),
                        .pixel = TakeToken(text) == "p",
                        .dwords = ParseInteger<uint32_t>(TakeToken(text)).value_or(0)};
  const std::string_view source = TakeToken(text);
  // Blank lines end here too, with zero words, and so do not count as malformed.
  if (line.dwords == 0 || (source != "xex" && source != "plbk")) return;
  if (hash && (source == "xex" ? ReadExecutablePlace(text, line) : ReadArchivePlace(text, line))) {
    list.lines.push_back(std::move(line));
  } else {
    ++list.malformed_lines;
  }
}

}  // namespace

ShaderList ShaderList::Parse(std::string_view text) {
  ShaderList list;
  for (const std::string_view line : qor::SplitLines(text)) {
    line.starts_with('#') ? ReadComment(line, list.header) : ReadShader(line, list);
  }
  return list;
}

}  // namespace varnok
