#include "recompiler/emit/upper_words.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "recompiler/emit/observation.h"

namespace recompiler {
namespace {

constexpr StateSet Bit(uint32_t number) { return StateSet{1} << number; }

// Instructions that no row below names count as reading every upper word, which is always safe.
// `passed` are operands whose upper words reach that of the result.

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

StateFlow FamilyFlow(const Family& family, const Instruction& in) {
  StateSet sources = 0;
  StateSet written = 0;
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
std::optional<StateFlow> MemoryFlow(const Instruction& in) {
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
  if (Names(kGeneralLoads, mnemonic)) return StateFlow{.read = 0, .written = Bit(in.d)};
  if (Names(kNarrowStores, mnemonic) || Names(kFloatAccesses, mnemonic)) {
    return StateFlow{.read = 0};
  }
  if (Names(kWideStores, mnemonic)) return StateFlow{.read = Bit(in.d)};
  return std::nullopt;
}

// Word compares look at low words.
std::optional<StateFlow> CompareFlow(const Instruction& in) {
  const bool immediate = in.Is("cmpi") || in.Is("cmpli");
  if (!immediate && !in.Is("cmp") && !in.Is("cmpl")) return std::nullopt;
  if (!in.compares_doublewords()) return StateFlow{.read = 0};
  return StateFlow{.read = Bit(in.a) | (immediate ? 0 : Bit(in.b))};
}

// The special registers that translated code moves are the link and count registers, XER and
// values that fill the whole register.
std::optional<StateFlow> SpecialRegisterFlow(const Instruction& in) {
  if (in.Is("mfspr")) return StateFlow{.read = 0, .written = Bit(in.d)};
  if (in.Is("mtspr")) return StateFlow{.read = Bit(in.d)};
  return std::nullopt;
}

StateFlow FlowOf(const Instruction& in) {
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

}  // namespace

std::vector<StateSet> FindUnobservedUpperWords(const Routine& routine,
                                               const std::vector<Instruction>& code) {
  return FindUnobservedState(routine, code, FlowOf);
}

}  // namespace recompiler
