// Assembly text cut into statements, and statements into operands and options.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sample::assembler {

// The low `width` bits of a value, moved to their place in a word.
constexpr uint32_t Field(uint32_t value, uint32_t first_bit, uint32_t width = 1) {
  return (value & ((1u << width) - 1)) << first_bit;
}

// A register, a constant or a resource, such as `-r_abs[3+aL].xy` or `!b4`.
struct Operand {
  enum class Relative { kNo, kLoop, kAddress };

  std::string name;
  uint32_t index = 0;
  Relative relative = Relative::kNo;
  bool is_negated = false;  // By `-`, or by `!` for a bool constant.
  bool is_absolute = false;
  std::string swizzle;

  // The component (0 to 3) that a source supplies at a position.
  uint32_t component(size_t position) const;
};

// Whoever encodes a statement takes what it understands. A mistake is kept in `error` and answered
// with a harmless value, so that encoders need not check each step.
class Statement {
 public:
  Statement(std::string_view text, int line);

  int line() const { return line_; }
  const std::string& mnemonic() const { return mnemonic_; }
  // The value that the predicate must have.
  std::optional<bool> predicate() const { return predicate_; }
  // Begins with `+`: the scalar half of the instruction before.
  bool is_coissued() const { return is_coissued_; }

  bool has_argument() const { return next_argument_ < arguments_.size(); }
  std::string TakeArgument();
  Operand TakeOperand();
  // An operand with this name and an index below `count`.
  Operand TakeOperand(std::string_view name, uint32_t count);

  bool TakeFlag(const std::string& option, bool absent = false);
  // A number between the limits, as a count of `step`.
  int32_t TakeNumber(const std::string& option, int32_t absent, double min, double max,
                     double step = 1.0);
  // The position of the option's value among the names.
  uint32_t TakeChoice(const std::string& option, std::span<const std::string_view> names,
                      uint32_t absent);
  std::optional<std::string> TakeOption(const std::string& option);

  void Require(bool condition, std::string_view message);
  void RequireAllTaken();
  const std::string& error() const { return error_; }

 private:
  int line_;
  std::string mnemonic_;
  std::optional<bool> predicate_;
  bool is_coissued_ = false;
  std::vector<std::string> arguments_;
  size_t next_argument_ = 0;
  std::map<std::string, std::string> options_;
  std::string error_;
};

// A label written as `name:` becomes the statement `label name`.
std::vector<Statement> ParseStatements(std::string_view text);

}  // namespace sample::assembler
