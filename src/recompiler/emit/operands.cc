/*
 * Fills the `$` names of a form's statements with the registers and constants of one instruction,
 * and names single condition bits. Each name is looked up in a table whose rows give a number from
 * the instruction word and the fixed text around it. The output is C++ source, so immediates
 * become literals and registers become members of ctx.
 */
#include "recompiler/emit/operands.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace recompiler {
namespace {

using In = const Instruction&;

// An operand is a number from the instruction between two fixed texts.
struct Operand {
  // Written without the `$` and made of letters only, since the scan for a name ends at the first
  // other character.
  std::string_view name;
  std::string_view prefix;
  int64_t (*number)(In);
  std::string_view suffix = "";
};

// Targets and sources such as rD and rS share this field of the word, so both names use it.
constexpr auto kD = [](In in) -> int64_t { return in.d; };
constexpr auto kA = [](In in) -> int64_t { return in.a; };
constexpr auto kB = [](In in) -> int64_t { return in.b; };
constexpr auto kC = [](In in) -> int64_t { return in.c; };

// `kLow` counts from the least significant bit: Field<0, 16> is the low half of the word.
template <int kLow, int kWidth>
int64_t Field(In in) {
  return in.Field(kLow, kWidth);
}

// Signed immediates are widened before scaling, so simmHigh turns -1 into `s64(-65536)`.
// vectorSimm moves its five bits to the top of the word and back to copy the sign: 0x1F gives -1
// and 0x10 gives -16.
constexpr Operand kOperands[] = {
    {"rD", "ctx.r", kD, ".u64"},
    {"rS", "ctx.r", kD, ".u64"},
    {"rA", "ctx.r", kA, ".u64"},
    {"rB", "ctx.r", kB, ".u64"},
    {"simm", "", [](In in) -> int64_t { return in.simm(); }},
    {"uimm", "", Field<0, 16>, "u"},
    {"simmHigh", "s64(", [](In in) { return int64_t{in.simm()} * 65536; }, ")"},
    {"uimmHigh", "", [](In in) { return int64_t{in.uimm()} << 16; }, "u"},
    {"wordShift", "", Field<11, 5>},
    {"shift", "", [](In in) -> int64_t { return in.Field(1, 1) << 5 | in.Field(11, 5); }},
    {"crD", "ctx.cr", Field<23, 3>},
    {"crS", "ctx.cr", Field<18, 3>},
    {"fD", "ctx.f", kD, ".f64"},
    {"fS", "ctx.f", kD, ".f64"},
    {"fA", "ctx.f", kA, ".f64"},
    {"fB", "ctx.f", kB, ".f64"},
    {"fC", "ctx.f", kC, ".f64"},
    {"vD", "ctx.v", kD},
    {"vS", "ctx.v", kD},
    {"vA", "ctx.v", kA},
    {"vB", "ctx.v", kB},
    {"vC", "ctx.v", kC},
    {"vectorUimm", "", Field<16, 5>},
    {"vectorSimm", "", [](In in) -> int64_t { return static_cast<int32_t>(in.word << 11) >> 27; }},
    {"byteShift", "", Field<6, 4>},
};

}  // namespace

// For rD 3 and an immediate of -8, `$rD = $simm;` becomes `ctx.r3.u64 = -8;`. On an unknown name,
// `text` keeps what was appended so far.
bool AppendWithOperands(std::string& text, std::string_view statements, const Instruction& in) {
  for (size_t mark = statements.find('$'); mark != statements.npos; mark = statements.find('$')) {
    text += statements.substr(0, mark);
    statements.remove_prefix(mark + 1);
    const auto name_end = std::ranges::find_if_not(statements, [](char c) { return isalpha(c); });
    const std::string_view name(statements.begin(), name_end);
    // The whole run of letters must match, so `simm` cannot be taken for the start of `simmHigh`.
    const Operand* operand = std::ranges::find(kOperands, name, &Operand::name);
    if (operand == std::end(kOperands)) return false;
    const fmt::format_int number(operand->number(in));
    text.append(operand->prefix).append(number.data(), number.size()).append(operand->suffix);
    statements.remove_prefix(name.size());
  }
  text += statements;
  return true;
}

// Four flags make a field, so bit 6 is `ctx.cr1.eq`.
std::string ConditionFlag(uint32_t bit) {
  constexpr std::string_view kFlags[] = {"lt", "gt", "eq", "so"};
  return fmt::format(FMT_COMPILE("ctx.cr{}.{}"), bit / 4, kFlags[bit % 4]);
}

}  // namespace recompiler
