#include "recompiler/emit/upper_words.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace recompiler {
namespace {

constexpr RegisterSet kAllRegisters = ~RegisterSet{0};

constexpr RegisterSet Bit(uint32_t number) { return RegisterSet{1} << number; }

// What one instruction does to upper words. Instructions that no row below names count as
// reading every upper word, which is always safe.
struct UpperWordFlow {
  // Read whatever follows.
  RegisterSet read = kAllRegisters;
  // Their upper words reach that of `written`, and matter only where it does.
  RegisterSet passed = 0;
  // Replaced whole.
  RegisterSet written = 0;
};

enum class Operands {
  // rD from rA (an immediate where rA is r0), and rB.
  kArithmetic,
  kArithmeticFromZero,
  // rA from rS and rB.
  kLogic,
};

// The low word of the result comes from the low words of the operands alone.
struct Family {
  std::string_view mnemonics;
  Operands operands;
  // The upper word of the result comes from the upper words of the operands.
  bool carries_upper_words;
};

constexpr std::array kFamilies{
    Family{"addi addis", Operands::kArithmeticFromZero, true},
    Family{"add subf neg mulli addic addic. addc adde addze addme subfic subfc subfe subfze "
           "subfme",
           Operands::kArithmetic, true},
    Family{"mullw mulhw mulhwu divw divwu", Operands::kArithmetic, false},
    Family{"and andc or orc xor nand nor eqv ori oris xori xoris", Operands::kLogic, true},
    Family{"andi. andis. extsb extsh extsw cntlzw slw srw sraw srawi rlwinm rlwnm",
           Operands::kLogic, false},
};

bool Names(std::string_view mnemonics, std::string_view mnemonic) {
  for (size_t start = 0; start < mnemonics.size();) {
    const size_t end = std::min(mnemonics.find(' ', start), mnemonics.size());
    if (mnemonics.substr(start, end - start) == mnemonic) return true;
    start = end + 1;
  }
  return false;
}

UpperWordFlow FamilyFlow(const Family& family, const Instruction& in) {
  RegisterSet sources = 0;
  RegisterSet written = 0;
  switch (family.operands) {
    case Operands::kArithmeticFromZero:
      sources = in.a == 0 ? 0 : Bit(in.a);
      written = Bit(in.d);
      break;
    case Operands::kArithmetic:
      sources = Bit(in.a) | Bit(in.b);
      written = Bit(in.d);
      break;
    case Operands::kLogic:
      sources = Bit(in.d) | Bit(in.b);
      written = Bit(in.a);
      break;
  }
  return {.read = 0, .passed = family.carries_upper_words ? sources : 0, .written = written};
}

bool IsMemoryFormat(Format format) {
  return format == Format::kDisplacement || format == Format::kAlignedDisplacement ||
         format == Format::kIndexed;
}

// Addresses are low words. Of what a store writes, only the doubleword stores read a whole
// register.
std::optional<UpperWordFlow> MemoryFlow(const Instruction& in) {
  constexpr std::string_view kGeneralLoads =
      "lbz lbzx lbzu lbzux lhz lhzx lhzu lhzux lha lhax lhau lhaux lwz lwzx lwzu lwzux lwa lwax "
      "lwaux ld ldx ldu ldux lhbrx lwbrx ldbrx";
  constexpr std::string_view kNarrowStores =
      "stb stbx stbu stbux sth sthx sthu sthux stw stwx stwu stwux sthbrx stwbrx";
  constexpr std::string_view kWideStores = "std stdx stdu stdux stdbrx";
  constexpr std::string_view kFloatAccesses =
      "lfs lfsx lfsu lfsux lfd lfdx lfdu lfdux stfs stfsx stfsu stfsux stfd stfdx stfdu stfdux "
      "stfiwx";
  if (!IsMemoryFormat(in.info->encoding.format)) return std::nullopt;
  const std::string_view mnemonic = in.info->mnemonic;
  if (Names(kGeneralLoads, mnemonic)) return UpperWordFlow{.read = 0, .written = Bit(in.d)};
  if (Names(kNarrowStores, mnemonic) || Names(kFloatAccesses, mnemonic)) {
    return UpperWordFlow{.read = 0};
  }
  if (Names(kWideStores, mnemonic)) return UpperWordFlow{.read = Bit(in.d)};
  return std::nullopt;
}

// Word compares look at low words.
std::optional<UpperWordFlow> CompareFlow(const Instruction& in) {
  const bool immediate = in.Is("cmpi") || in.Is("cmpli");
  if (!immediate && !in.Is("cmp") && !in.Is("cmpl")) return std::nullopt;
  if (!in.compares_doublewords()) return UpperWordFlow{.read = 0};
  return UpperWordFlow{.read = Bit(in.a) | (immediate ? 0 : Bit(in.b))};
}

// The special registers that translated code moves are the link and count registers, XER and
// values that fill the whole register.
std::optional<UpperWordFlow> SpecialRegisterFlow(const Instruction& in) {
  if (in.Is("mfspr")) return UpperWordFlow{.read = 0, .written = Bit(in.d)};
  if (in.Is("mtspr")) return UpperWordFlow{.read = Bit(in.d)};
  return std::nullopt;
}

UpperWordFlow FlowOf(const Instruction& in) {
  // What a branch hands on is the business of its successors.
  if (in.is_branch()) return {.read = 0};
  for (const Family& family : kFamilies) {
    if (Names(family.mnemonics, in.info->mnemonic)) return FamilyFlow(family, in);
  }
  if (auto flow = MemoryFlow(in)) return *flow;
  if (auto flow = CompareFlow(in)) return *flow;
  if (auto flow = SpecialRegisterFlow(in)) return *flow;
  return {};
}

// The instructions that may run next inside the routine. Calls, returns, tail calls and jumps
// through the counter hand the whole context on, and so observe every upper word.
struct Successors {
  bool falls_through = true;
  std::optional<uint32_t> target;
  bool leaves = false;
};

Successors SuccessorsOf(const Routine& routine, const Instruction& in) {
  if (!in.is_branch()) return {};
  const bool always = in.condition().always();
  if (in.links() || !in.is_direct_branch() || !routine.range.Contains(in.branch_target())) {
    return {.falls_through = !always, .leaves = true};
  }
  return {.falls_through = !always, .target = in.branch_target()};
}

}  // namespace

std::vector<RegisterSet> FindUnobservedUpperWords(const Routine& routine,
                                                  const std::vector<Instruction>& code) {
  std::vector<UpperWordFlow> flows;
  std::vector<Successors> successors;
  for (const Instruction& in : code) {
    flows.push_back(FlowOf(in));
    successors.push_back(SuccessorsOf(routine, in));
  }
  // Observed upper words before each instruction, grown backwards until nothing changes. Running
  // off the end goes on in the next routine.
  std::vector<RegisterSet> observed_before(code.size(), 0);
  std::vector<RegisterSet> observed_after(code.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = code.size(); i-- > 0;) {
      const Successors& next = successors[i];
      RegisterSet after = next.leaves ? kAllRegisters : 0;
      if (next.falls_through) after |= i + 1 < code.size() ? observed_before[i + 1] : kAllRegisters;
      if (next.target) after |= observed_before[(*next.target - routine.range.address) / 4];
      const UpperWordFlow& flow = flows[i];
      const RegisterSet before =
          flow.read | (after & ~flow.written) | ((after & flow.written) != 0 ? flow.passed : 0);
      observed_after[i] = after;
      if (before != observed_before[i]) {
        observed_before[i] = before;
        changed = true;
      }
    }
  }
  for (RegisterSet& set : observed_after) set = ~set;
  return observed_after;
}

}  // namespace recompiler
