/*
 * Cuts assembly text into statements that an encoder then consumes piece by piece. ParseStatements
 * removes the comments, splits at line ends and semicolons, and builds a Statement from each
 * piece; the constructor only sorts the text into marks, mnemonic, arguments and options. Operands
 * and numbers are read when the encoder takes them, arguments in order and options by name.
 * Mistakes go through Require, which keeps the first, so RequireAllTaken belongs after the last of
 * the other calls.
 */
#include "sample/shader_assembler/statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qor/base/text.h"

namespace sample::assembler {
namespace {

// Drops the blanks after the prefix too, so a chain of calls can read `+ (p0) add`. Without a
// match the text stays as it was.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text = qor::Trim(text.substr(prefix.size()));
  return true;
}

std::string_view TakeWhile(std::string_view& text, bool (*belongs)(char)) {
  const std::string_view taken(text.begin(), std::ranges::find_if_not(text, belongs));
  text.remove_prefix(taken.size());
  return taken;
}

bool IsBlank(char c) { return qor::kWhiteSpace.find(c) != std::string_view::npos; }

// Line ends are kept, so that lines keep their numbers.
std::string RemoveComments(std::string_view text) {
  std::string code;
  while (!text.empty()) {
    size_t length = 1;
    if (text.starts_with("//")) {
      // The line end is left for the next turn, which copies it. Without one, the length is npos
      // and the min below cuts it to what is left.
      length = text.find('\n');
    } else if (const size_t end = text.starts_with("/*") ? text.find("*/") : 0;
               end && end != text.npos) {
      length = end + 2;
      code.append(std::ranges::count(text.substr(0, length), '\n'), '\n');
    } else {
      code += text.front();
    }
    text.remove_prefix(std::min(length, text.size()));
  }
  return code;
}

// The parts must come in a fixed order: sign, letters, `_abs`, index, swizzle. `-r_abs[3+aL].xy`
// gives a negated, absolute `r` with index 3, kLoop and the swizzle `xy`; a part left out keeps
// its default.
std::optional<Operand> ParseOperand(std::string_view text) {
  Operand operand;
  operand.is_negated = TakePrefix(text, "-") || TakePrefix(text, "!");
  operand.name = TakeWhile(text, qor::IsLetter);
  operand.is_absolute = TakePrefix(text, "_abs");
  const bool has_brackets = TakePrefix(text, "[");
  if (const std::string_view digits = TakeWhile(text, qor::IsDigit); !digits.empty()) {
    // An index that cannot be parsed becomes UINT32_MAX, which no `count` in TakeOperand lets
    // through.
    operand.index = qor::ParseInteger<uint32_t>(digits).value_or(UINT32_MAX);
  }
  if (has_brackets) {
    TakePrefix(text, "+");
    if (TakePrefix(text, "aL")) operand.relative = Operand::Relative::kLoop;
    if (TakePrefix(text, "a0")) operand.relative = Operand::Relative::kAddress;
    if (!TakePrefix(text, "]")) return std::nullopt;
  }
  if (!text.empty() && (!TakePrefix(text, ".") || text.empty() || text.size() > 4)) {
    return std::nullopt;
  }
  operand.swizzle = text;
  return operand;
}

}  // namespace

// Without a swizzle a position reads its own component. A short swizzle repeats its last letter:
// `.xy` supplies 0, 1, 1, 1.
uint32_t Operand::component(size_t position) const {
  if (swizzle.empty()) return position;
  return std::string_view("xyzw").find(swizzle[std::min(position, swizzle.size() - 1)]) & 3;
}

Statement::Statement(std::string_view text, int line) : line_(line) {
  is_coissued_ = TakePrefix(text, "+");
  if (TakePrefix(text, "(p0)")) predicate_ = true;
  if (TakePrefix(text, "(!p0)")) predicate_ = false;
  mnemonic_ = TakeWhile(text, [](char c) { return !IsBlank(c); });
  std::string list(text);
  // With the blanks gone, `a = 2` is the same option as `a=2`.
  std::erase_if(list, IsBlank);
  if (list.empty()) return;
  for (const std::string_view item : qor::Split(list, ',')) {
    if (const size_t equals = item.find('='); equals != item.npos) {
      // emplace does not replace, so the first of two options with one name counts.
      options_.emplace(item.substr(0, equals), item.substr(equals + 1));
    } else {
      arguments_.emplace_back(item);
    }
  }
}

std::string Statement::TakeArgument() {
  Require(has_argument(), "an operand is missing");
  return has_argument() ? arguments_[next_argument_++] : std::string();
}

Operand Statement::TakeOperand() {
  const std::string text = TakeArgument();
  const std::optional<Operand> operand = ParseOperand(text);
  Require(operand.has_value(), fmt::format("cannot read the operand {}", text));
  return operand.value_or(Operand());
}

// The operand is returned even when it fails the test, so its index may then be `count` or more.
Operand Statement::TakeOperand(std::string_view name, uint32_t count) {
  Operand operand = TakeOperand();
  Require(operand.name == name && operand.index < count,
          fmt::format("expected {0}0 to {0}{1}", name, count - 1));
  return operand;
}

std::optional<std::string> Statement::TakeOption(const std::string& option) {
  // Taking the entry out of the map leaves RequireAllTaken just the options that nobody asked for.
  auto entry = options_.extract(option);
  if (!entry) return std::nullopt;
  return std::move(entry.mapped());
}

bool Statement::TakeFlag(const std::string& option, bool absent) {
  // The order matters: the position of the name is the flag's value, 0 or 1.
  constexpr std::string_view kNames[] = {"false", "true"};
  return TakeChoice(option, kNames, absent);
}

// The result counts steps: 1.5 with a step of 0.5 gives 3. `absent` must already be such a count,
// as it is returned unchecked.
int32_t Statement::TakeNumber(const std::string& option, int32_t absent, double min, double max,
                              double step) {
  const std::optional<std::string> text = TakeOption(option);
  if (!text) return absent;
  // from_chars leaves the value alone when it fails. For an empty text, or a number too large for
  // a double, the end pointer still matches, and it is NAN failing the comparisons that refuses
  // them.
  double value = NAN;
  const char* end = text->data() + text->size();
  const bool fits = std::from_chars(text->data(), end, value).ptr == end && value >= min &&
                    value <= max && std::fmod(value, step) == 0.0;
  Require(fits, fmt::format("{} goes from {} to {} in steps of {}", option, min, max, step));
  return fits ? static_cast<int32_t>(value / step) : absent;
}

uint32_t Statement::TakeChoice(const std::string& option, std::span<const std::string_view> names,
                               uint32_t absent) {
  const std::optional<std::string> text = TakeOption(option);
  if (!text) return absent;
  const auto name = std::ranges::find(names, *text);
  Require(name != names.end(), fmt::format("{} cannot be {}", option, *text));
  // For an unknown name this is names.size(), one past the last position.
  return name - names.begin();
}

void Statement::Require(bool condition, std::string_view message) {
  if (!condition && error_.empty())
    error_ = fmt::format("line {}: {}: {}", line_, mnemonic_, message);
}

void Statement::RequireAllTaken() {
  Require(!has_argument(), "too many operands");
  // The message reads the first entry, so it must not be built for an empty map.
  if (!options_.empty()) Require(false, fmt::format("unknown option {}", options_.begin()->first));
}

std::vector<Statement> ParseStatements(std::string_view text) {
  std::vector<Statement> statements;
  // The lines are cut from this string, so it must outlive the loop; a Statement keeps copies.
  const std::string code = RemoveComments(text);
  int line_number = 0;
  for (const std::string_view line : qor::SplitLines(code)) {
    ++line_number;
    for (std::string_view piece : qor::Split(line, ';')) {
      // `a: nop; nop` gives three statements with the same line number: `label a`, `nop` and
      // `nop`.
      if (const size_t colon = piece.find(':'); colon != piece.npos) {
        statements.emplace_back(fmt::format("label {}", piece.substr(0, colon)), line_number);
        piece.remove_prefix(colon + 1);
      }
      piece = qor::Trim(piece);
      if (!piece.empty()) statements.emplace_back(piece, line_number);
    }
  }
  return statements;
}

}  // namespace sample::assembler
