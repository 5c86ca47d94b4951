// The tool as its user meets it: what it writes, and what it refuses.

#include <gmock/gmock.h>

#include <functional>
#include <regex>

#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "recompiler/emit/form.h"
#include "sample/tools/executable/executable_writer.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Code = std::vector<uint32_t>;

constexpr uint32_t kBase = 0x82000000;
constexpr uint32_t kBlr = 0x4E800020;
constexpr uint32_t kNop = 0x60000000;
constexpr uint32_t kFadd = 0xFC21082A;
constexpr uint32_t kVaddfp = 0x1021080A;

constexpr uint32_t Branch(int32_t words) { return 0x48000000 | (words * 4 & 0x3FFFFFC); }
constexpr uint32_t Call(int32_t words) { return Branch(words) | 1; }
constexpr uint32_t Mullw(uint32_t d, uint32_t a, uint32_t b) {
  return 31 << 26 | d << 21 | a << 16 | b << 11 | 235 << 1;
}
constexpr uint32_t Add(uint32_t d, uint32_t a, uint32_t b) {
  return 31 << 26 | d << 21 | a << 16 | b << 11 | 266 << 1;
}
constexpr uint32_t RotateLeftWord(uint32_t a, uint32_t s, uint32_t shift) {
  return 21u << 26 | s << 21 | a << 16 | shift << 11 | 31 << 1;
}
constexpr uint32_t CompareWordImmediate(uint32_t field, uint32_t a, int16_t value) {
  return 11u << 26 | field << 23 | a << 16 | static_cast<uint16_t>(value);
}
constexpr uint32_t BranchIfEqual(int32_t words) {
  return 16u << 26 | 12 << 21 | 2 << 16 | words * 4;
}
constexpr uint32_t LoadWord(uint32_t d, uint32_t a, int16_t offset = 0) {
  return 32u << 26 | d << 21 | a << 16 | static_cast<uint16_t>(offset);
}
constexpr uint32_t LoadWordWithUpdate(uint32_t d, uint32_t a) { return LoadWord(d, a) | 1u << 26; }

constexpr uint32_t kBctr = 0x4E800420;
constexpr uint32_t AddImmediate(uint32_t d, uint32_t a, int16_t value) {
  return 14u << 26 | d << 21 | a << 16 | static_cast<uint16_t>(value);
}
constexpr uint32_t AddImmediateShifted(uint32_t d, uint32_t a, uint16_t value) {
  return 15u << 26 | d << 21 | a << 16 | value;
}
constexpr uint32_t Store(uint32_t primary, uint32_t s, uint32_t a, int16_t offset) {
  return primary << 26 | s << 21 | a << 16 | static_cast<uint16_t>(offset);
}
constexpr uint32_t StoreWord(uint32_t s, uint32_t a, int16_t offset) {
  return Store(36, s, a, offset);
}
constexpr uint32_t StoreWordWithUpdate(uint32_t s, uint32_t a, int16_t offset) {
  return StoreWord(s, a, offset) | 1u << 26;
}
constexpr uint32_t CompareLogicalWordImmediate(uint32_t a, uint16_t value) {
  return 10u << 26 | a << 16 | value;
}
constexpr uint32_t BranchIfGreater(int32_t words) {
  return 16u << 26 | 12 << 21 | 1 << 16 | words * 4;
}
constexpr uint32_t RotateLeftWordAndMask(uint32_t a, uint32_t s, uint32_t shift, uint32_t first,
                                         uint32_t last) {
  return 21u << 26 | s << 21 | a << 16 | shift << 11 | first << 6 | last << 1;
}
constexpr uint32_t ShiftLeftWord2(uint32_t a, uint32_t s) {
  return RotateLeftWordAndMask(a, s, 2, 0, 29);
}
constexpr uint32_t LoadWordIndexed(uint32_t d, uint32_t a, uint32_t b) {
  return 31u << 26 | d << 21 | a << 16 | b << 11 | 23 << 1;
}
constexpr uint32_t MoveToCounter(uint32_t s) { return 0x7C0903A6 | s << 21; }
constexpr uint32_t MoveRegister(uint32_t a, uint32_t s) {
  return 31u << 26 | s << 21 | a << 16 | s << 11 | 444 << 1;
}

// The address and kind of each warning of a jump through the counter that a run printed.
std::vector<std::string> JumpWarnings(const std::string& output) {
  const std::regex warning(R"(warning: (\w+): bcctr in \w+: the (jump adds|jump's target is not))");
  std::vector<std::string> warned;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), warning);
       match != std::sregex_iterator(); ++match) {
    warned.push_back((*match)[1].str() + " " + (*match)[2].str());
  }
  return warned;
}

// A function that forms a table's address in r9, runs `spill`, which is to keep the address in the
// frame, loads it back with `reload` and jumps through the table of offsets by r3 when r3 is at
// most
// 1. With two instructions to spill, its jump lies 0x30 past its start, and the epilogue, where its
// table's cases lead, 0x34.
Code JumpThroughSpilledTable(uint32_t table, const Code& spill, uint32_t reload) {
  Code code = {StoreWordWithUpdate(1, 1, -32), AddImmediateShifted(9, 0, table >> 16),
               AddImmediate(9, 9, static_cast<int16_t>(table & 0xFFFF))};
  code.insert(code.end(), spill.begin(), spill.end());
  code.insert(code.end(), {CompareLogicalWordImmediate(3, 1), BranchIfGreater(7), reload,
                           ShiftLeftWord2(11, 3), LoadWordIndexed(11, 10, 11), Add(11, 11, 10),
                           MoveToCounter(11), kBctr, AddImmediate(1, 1, 32), kBlr});
  return code;
}

// Forms the address of a table of offsets in `at`, loads the word that `scale` leaves the offset of
// in `scaled`, adds the table's address and jumps there.
Code JumpThroughOffsets(uint32_t table, uint32_t at, uint32_t scale, uint32_t scaled) {
  return {AddImmediateShifted(at, 0, table >> 16),
          AddImmediate(at, at, static_cast<int16_t>(table & 0xFFFF)),
          scale,
          LoadWordIndexed(scaled, at, scaled),
          Add(at, scaled, at),
          MoveToCounter(at),
          kBctr};
}

std::vector<uint8_t> Executable(const Code& code) {
  qor::BinaryWriter image(std::endian::big);
  for (const uint32_t word : code) image.U32(word);
  image.Align(0x100);
  return sample::WriteExecutable({.base = kBase, .entry_point = kBase, .bytes = image.Take()});
}

class Recompiler : public testing::Test {
 protected:
  qor::ProcessResult Translate(const std::vector<uint8_t>& executable, const std::string& config) {
    return qor::RunProcess(
               {.arguments = {test::BinaryDir() + "/recompiler",
                              folder_.Write("in.xex", executable),
                              folder_.Write("in.toml", "code = [0x82000000, 0x100]\n" + config),
                              output_},
                .merge_errors = true})
        .value();
  }

  // The first group of each match in a generated file.
  std::vector<std::string> Find(const std::string& name, const char* pattern) const {
    const std::string text = folder_.Read(output_ / name);
    const std::regex expression(pattern);
    return {std::sregex_token_iterator(text.begin(), text.end(), expression, 1),
            std::sregex_token_iterator()};
  }

  const test::TempDir folder_;
  const std::filesystem::path output_ = folder_ / "out";
};

TEST(InstructionTable, EveryRowDecodesAsItselfAndHasAForm) {
  for (const recompiler::InstructionInfo& info : recompiler::InstructionTable()) {
    SCOPED_TRACE(info.mnemonic);
    for (const uint32_t operands : {0u, ~info.encoding.mask}) {
      const auto decoded = recompiler::Decode(kBase, info.encoding.pattern | operands);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->info->mnemonic, info.mnemonic);
      const auto& [group, form] = recompiler::FindForm(info);
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(!decoded->records() || group->record != nullptr);
    }
  }
}

TEST_F(Recompiler, RefusesBadInputByAddressAndWritesNothing) {
  const std::string two = "functions = [[0x82000000, 8], [0x82000008, 8]]\n";
  const std::vector<uint8_t> good = Executable({kNop, kBlr, kNop, kBlr});
  std::vector<uint8_t> compressed = good;
  compressed[0x47] = 2;
  const struct {
    std::vector<uint8_t> executable;
    std::string config;
    std::string_view message;
  } kCases[] = {
      {Executable({kNop, kBlr, 0, kBlr}), two, "82000008: unknown instruction 00000000"},
      {Executable({Branch(3), kBlr, kNop, kBlr}), two, "8200000C is not the start of a function"},
      {Executable({0x7C7A02A6, kBlr, kNop, kBlr}), two, "82000000: mfspr in xstart: unknown"},
      {good, "functions = [[0x82000000, 12], [0x82000008, 8]]", "82000008: sub_82000008 overlaps"},
      {good, "functions = [[0x82000000, 8], [0x820000FC, 8]]", "820000FC: sub_820000FC is not"},
      {good, "functions = [[0x82000008, 8]]", "82000000: the entry point"},
      {good, two + "[imports]\nVdSwap = 0x8200000C", "8200000C: __imp__VdSwap overlaps"},
      {good, two + "[imports]\n'A();' = 0x82000010", "line 4: expected a name"},
      {good, two + "units = 0", "line 3: expected 1 to"},
      {good, "functions = [", "line 2"},
      {{good.begin(), good.end() - 0xF0}, two, "cut at guest address 82000010"},
      {{good.begin(), good.begin() + 30}, two, "header is damaged or cut"},
      {compressed, two, "encrypted or compressed"},
  };
  for (const auto& [executable, config, message] : kCases) {
    const qor::ProcessResult result = Translate(executable, config);
    EXPECT_EQ(result.exit_code, 1) << message;
    EXPECT_THAT(result.output, HasSubstr(message));
    EXPECT_THAT(qor::ListFolder(output_), ElementsAre());
  }
}

TEST_F(Recompiler, FillsTheSmallestUnitAndDeclaresWhatEachCalls) {
  Translate(Executable({Call(5), Call(5), Call(4), Call(1), kBlr, kBlr}),
            "units = 2\n"
            "functions = [[0x82000000, 16], [0x82000010, 4], [0x82000014, 4]]\n"
            "[imports]\nVdSwap = 0x82000018");
  constexpr char kDefinition[] = R"(TRANSLATED_FUNC\((\w+))";
  EXPECT_THAT(Find("varnok_recomp.0.cc", kDefinition), ElementsAre("xstart"));
  EXPECT_THAT(Find("varnok_recomp.1.cc", kDefinition), ElementsAre("sub_82000010", "sub_82000014"));
  EXPECT_THAT(Find("varnok_funcs.0.h", R"(FUNC\((\w+))"),
              ElementsAre("__imp__VdSwap", "sub_82000010", "sub_82000014"));
}

TEST_F(Recompiler, RewritesOnlyChangedUnitsAndRemovesStaleOnes) {
  const std::string functions = "functions = [[0x82000000, 8], [0x82000008, 8]]";
  Translate(Executable({kNop, kBlr, kNop, kBlr}), functions);
  EXPECT_EQ(qor::ListFolder(output_).size(), 161 * 2 + 3);
  const std::filesystem::file_time_type long_ago = last_write_time(output_) - std::chrono::hours(1);
  for (const auto& path : qor::ListFolder(output_)) last_write_time(path, long_ago);

  Translate(Executable({kNop, kBlr, kFadd, kBlr}), "units = 2\n" + functions);
  EXPECT_EQ(qor::ListFolder(output_).size(), 2 * 2 + 3);
  EXPECT_EQ(last_write_time(output_ / "varnok_recomp.0.cc"), long_ago);
  EXPECT_NE(last_write_time(output_ / "varnok_recomp.1.cc"), long_ago);
}

TEST_F(Recompiler, SwitchesTheFlushModeOnlyWhereItMayChange) {
  const Code code = {kFadd, kNop,     kFadd, kVaddfp, kVaddfp,
                     kFadd, Call(-6), kFadd, kVaddfp, Branch(-1)};
  Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 40]]");
  EXPECT_THAT(Find("varnok_recomp.0.cc", R"(fpscr\.(\w+))"),
              ElementsAre("disableFlushMode", "enableFlushModeUnconditional",
                          "disableFlushModeUnconditional", "disableFlushMode", "enableFlushMode"));
}

// A product or an updated base whose upper word nothing can see is the host's 32-bit value. A
// call, a return and a sum that a call sees all look at the whole register.
TEST_F(Recompiler, LeavesUpperWordsToThe32BitHostValueWhereNothingObservesThem) {
  const Code code = {Mullw(3, 4, 5),
                     RotateLeftWord(3, 3, 1),
                     Mullw(6, 4, 5),
                     Add(7, 6, 4),
                     Mullw(8, 4, 5),
                     LoadWord(8, 1),
                     LoadWordWithUpdate(10, 11),
                     LoadWord(11, 1),
                     LoadWordWithUpdate(12, 1),
                     Mullw(9, 4, 5),
                     Call(-10),
                     Mullw(10, 4, 5),
                     kBlr};
  Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 52]]");
  const std::string unit = "varnok_recomp.0.cc";
  EXPECT_THAT(Find(unit, R"(ctx\.r(\d+)\.u64 = u32\(u32)"), ElementsAre("3", "8"));
  EXPECT_THAT(Find(unit, R"(ctx\.r(\d+)\.u64 = s64\(s32)"), ElementsAre("6", "9", "10"));
  EXPECT_THAT(Find(unit, R"(ctx\.r(\d+)\.u64 = ea;)"), ElementsAre("11"));
  EXPECT_THAT(Find(unit, R"(ctx\.r(\d+)\.u64 = WithLowWord)"), ElementsAre("1"));
}

// A compare writes the flags that a branch or the caller may still read: eq of cr0 for the branch
// before another compare replaces cr0, none for the first compare into cr1, which the second
// replaces, and all for the compares that the caller sees.
TEST_F(Recompiler, ComparesOnlyIntoFlagsThatAreObserved) {
  const Code code = {CompareWordImmediate(0, 3, 0), BranchIfEqual(2),
                     CompareWordImmediate(1, 3, 1), CompareWordImmediate(1, 3, 2),
                     CompareWordImmediate(0, 3, 3), kBlr};
  Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 24]]");
  const std::string unit = "varnok_recomp.0.cc";
  EXPECT_THAT(Find(unit, R"(CompareFlags<s32, (0x\w+)>\(ctx\.cr0)"), ElementsAre("0x4"));
  EXPECT_THAT(Find(unit, R"(CompareFlags<s32, 0x\w+>\(ctx\.cr(\d))"), ElementsAre("0"));
  EXPECT_THAT(Find(unit, R"(ctx\.cr(\d)\.compare<)"), ElementsAre("1", "0"));
}

// A table of offsets is found whatever the search reaches it from: through a stack slot that a
// call leaves alone, and after a jump that the search cannot follow. A jump that adds a loaded word
// to an address that is not followed is of unknown target; one that only loads its target is a tail
// call, of which nothing is said.
TEST_F(Recompiler, WarnsOfEachJumpThroughATableOfOffsetsAndOfNoTailCall) {
  constexpr uint32_t kTables = 0x820000E0;
  // The table's address goes to a stack slot before a call and comes back from it after.
  const auto spilled = [](int32_t first, int16_t slot, uint32_t table) {
    return JumpThroughSpilledTable(table, {StoreWord(9, 1, slot), Call(30 - first - 4)},
                                   LoadWord(10, 1, slot));
  };
  Code code = spilled(0, 16, kTables);
  std::ranges::copy(spilled(15, 4, kTables + 8), std::back_inserter(code));
  const Code rest = {
      // 0x82000078: a tail call through a loaded word, and one through a register.
      LoadWord(11, 3), MoveToCounter(11), kBctr, MoveToCounter(3), kBctr,
      // 0x8200008C: the table's address comes from the caller.
      ShiftLeftWord2(11, 3), LoadWordIndexed(11, 4, 11), Add(11, 11, 4), MoveToCounter(11), kBctr,
      // 0x820000A0: what follows a tail call is reached from nowhere that the search follows.
      MoveToCounter(3), kBctr, AddImmediateShifted(9, 0, kTables >> 16),
      AddImmediate(9, 9, (kTables + 16) & 0xFFFF), ShiftLeftWord2(11, 4),
      LoadWordIndexed(11, 9, 11), Add(11, 11, 9), MoveToCounter(11), kBctr, kBlr};
  std::ranges::copy(rest, std::back_inserter(code));
  code.resize((kTables - kBase) / 4);
  for (const uint32_t target : {0x82000034u, 0x82000034u, 0x82000070u, 0x82000070u}) {
    code.push_back(target - kTables);
  }
  code.push_back(0x820000C4 - (kTables + 16));

  const qor::ProcessResult result =
      Translate(Executable(code),
                "units = 1\nfunctions = [[0x82000000, 60], [0x8200003C, 60], [0x82000078, 12], "
                "[0x82000084, 8], [0x8200008C, 20], [0x820000A0, 40]]");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(JumpWarnings(result.output),
              ElementsAre("82000030 jump adds", "8200006C jump's target is not",
                          "8200009C jump's target is not", "820000C0 jump adds"))
      << result.output;
}

// The outer switch's index has no bound that the search can see, so the words of its table run on
// into the inner table, which a case of the outer one jumps through. Taken as offsets from the
// outer table, those words lead into the inner jump's own code, two words before its cases.
TEST_F(Recompiler, WarnsOfATableInACaseOfATableWithoutABound) {
  constexpr uint32_t kOuter = 0x82000080;
  constexpr uint32_t kInner = kOuter + 8;
  Code code = JumpThroughOffsets(kOuter, 8, ShiftLeftWord2(9, 3), 9);
  // 0x8200001C: the outer first case holds the inner switch, whose two cases follow its jump.
  code.insert(code.end(), {CompareLogicalWordImmediate(4, 1), BranchIfGreater(8)});
  std::ranges::copy(JumpThroughOffsets(kInner, 10, ShiftLeftWord2(11, 4), 11),
                    std::back_inserter(code));
  // 0x82000040: the inner cases, and the outer second case.
  code.insert(code.end(), {kBlr, kBlr, kBlr});
  const size_t size = 4 * code.size();
  code.resize((kOuter - kBase) / 4);
  code.insert(code.end(), {0x8200001C - kOuter, 0x82000048 - kOuter});
  code.insert(code.end(), {0x82000040 - kInner, 0x82000044 - kInner});

  const qor::ProcessResult result =
      Translate(Executable(code), fmt::format("units = 1\nfunctions = [[0x82000000, {}]]", size));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(JumpWarnings(result.output), ElementsAre("82000018 jump adds", "8200003C jump adds"))
      << result.output;
}

// A table's address in a stack slot stays known until a store reaches one of the slot's bytes:
// each store writes as many bytes as it is wide, whatever lies beside the slot.
TEST_F(Recompiler, KeepsATableAddressInAStackSlotUntilAStoreReachesIt) {
  constexpr uint32_t kTable = 0x82000040;
  constexpr int16_t kSlot = 16;
  constexpr uint32_t kStb = 38, kSth = 44, kStw = 36, kStmw = 47, kStd = 62, kStfd = 54;
  const struct {
    const char* store;
    uint32_t word;
    const char* warning;
  } kStores[] = {
      {"a byte below", Store(kStb, 3, 1, kSlot - 1), "82000030 jump adds"},
      {"a halfword below", Store(kSth, 3, 1, kSlot - 2), "82000030 jump adds"},
      {"a word below", Store(kStw, 3, 1, kSlot - 4), "82000030 jump adds"},
      {"a doubleword below", Store(kStd, 3, 1, kSlot - 8), "82000030 jump adds"},
      {"two words below", Store(kStmw, 30, 1, kSlot - 8), "82000030 jump adds"},
      {"a word above", Store(kStw, 3, 1, kSlot + 4), "82000030 jump adds"},
      {"a byte into it", Store(kStb, 3, 1, kSlot + 3), "82000030 jump's target is not"},
      {"a halfword into it", Store(kSth, 3, 1, kSlot + 2), "82000030 jump's target is not"},
      {"a double over it", Store(kStfd, 1, 1, kSlot - 4), "82000030 jump's target is not"},
      {"three words over it", Store(kStmw, 29, 1, kSlot - 8), "82000030 jump's target is not"},
  };
  for (const auto& [store, word, warning] : kStores) {
    SCOPED_TRACE(store);
    Code code =
        JumpThroughSpilledTable(kTable, {StoreWord(9, 1, kSlot), word}, LoadWord(10, 1, kSlot));
    code.resize((kTable - kBase) / 4);
    code.insert(code.end(), {0x82000034 - kTable, 0x82000034 - kTable});

    const qor::ProcessResult result =
        Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 60]]");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(JumpWarnings(result.output), ElementsAre(warning)) << result.output;
  }
}

// Code built with a frame pointer keeps its spills where the pointer leads. An address in the frame
// is known by its offset from r1, until r1 changes. A callee may write the frame from an address
// in it that it is given, or that has been stored where it may read it.
TEST_F(Recompiler, FollowsATableAddressThatIsSpilledThroughAFramePointer) {
  constexpr uint32_t kTable = 0x82000048;
  constexpr uint32_t kCallee = kTable + 8;
  const struct {
    const char* spill;
    Code words;
    bool calls;
    uint32_t reload;
    const char* warning;
  } kSpills[] = {
      {"through r31 made of r1",
       {MoveRegister(31, 1), StoreWord(9, 31, 16)},
       false,
       LoadWord(10, 31, 16),
       "82000030 jump adds"},
      {"through r31 made after the store",
       {StoreWord(9, 1, 16), MoveRegister(31, 1)},
       false,
       LoadWord(10, 31, 16),
       "82000030 jump adds"},
      {"through r31 into the frame, back through r1",
       {AddImmediate(31, 1, 8), StoreWord(9, 31, 8)},
       false,
       LoadWord(10, 1, 16),
       "82000030 jump adds"},
      {"through r31 made of r1 before r1 changed",
       {MoveRegister(31, 1), StoreWordWithUpdate(1, 1, -16), StoreWord(9, 31, 16)},
       false,
       LoadWord(10, 1, 16),
       "82000034 jump's target is not"},
      {"above a word whose address a callee is given",
       {StoreWord(9, 1, 16), AddImmediate(3, 1, 12)},
       true,
       LoadWord(10, 1, 16),
       "82000034 jump's target is not"},
      {"below a word whose address a callee is given",
       {StoreWord(9, 1, 16), AddImmediate(3, 1, 20)},
       true,
       LoadWord(10, 1, 16),
       "82000034 jump adds"},
      {"above a word whose address is stored",
       {StoreWord(9, 1, 16), AddImmediate(11, 1, 12), StoreWord(11, 4, 0)},
       true,
       LoadWord(10, 1, 16),
       "82000038 jump's target is not"},
  };
  for (const auto& [spill, words, calls, reload, warning] : kSpills) {
    SCOPED_TRACE(spill);
    Code spilling = words;
    // After the three words that form the table's address.
    const auto callee = static_cast<int32_t>(kCallee - kBase) / 4 - 3;
    if (calls) spilling.push_back(Call(callee - static_cast<int32_t>(spilling.size())));
    Code code = JumpThroughSpilledTable(kTable, spilling, reload);
    const size_t size = 4 * code.size();
    const uint32_t epilogue = kBase + static_cast<uint32_t>(size) - 8;
    code.resize((kTable - kBase) / 4);
    code.insert(code.end(), {epilogue - kTable, epilogue - kTable, kBlr});

    const qor::ProcessResult result = Translate(
        Executable(code),
        fmt::format("units = 1\nfunctions = [[0x82000000, {}], [{:#x}, 4]]", size, kCallee));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(JumpWarnings(result.output), ElementsAre(warning)) << result.output;
  }
}

// Code built without optimisation keeps the index in the frame and loads it again after its bound
// test. The switch still has a case for each index up to the bound and no more, though the word
// after the table holds an address in the function.
TEST_F(Recompiler, EndsATableAtTheBoundOfAnIndexThatIsLoadedAgain) {
  constexpr uint32_t kTable = 0x82000044;
  Code code = {
      StoreWordWithUpdate(1, 1, -32), StoreWord(3, 1, 8), LoadWord(9, 1, 8),
      CompareLogicalWordImmediate(9, 1), BranchIfGreater(11), LoadWord(9, 1, 8),
      ShiftLeftWord2(9, 9), AddImmediateShifted(10, 0, kTable >> 16),
      AddImmediate(10, 10, kTable & 0xFFFF), LoadWordIndexed(9, 10, 9), MoveToCounter(9), kBctr,
      // 0x82000030: the two cases, and the epilogue.
      AddImmediate(3, 0, 1), Branch(2), AddImmediate(3, 0, 2), AddImmediate(1, 1, 32), kBlr};
  // 0x82000044: the table, and a word after it that holds an address in the function.
  code.insert(code.end(), {0x82000030, 0x82000038, 0x82000034});

  const qor::ProcessResult result =
      Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 68]]");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(Find("varnok_recomp.0.cc", R"(case (0x\w+): goto)"), ElementsAre("0x0", "0x1"));
}

// A state machine whose state, kept in r9 or in the frame, is only ever 0 to 3, but is tested
// against 5 before its switch, as a lexer's state is: the switch has the cases 0 to 5 that the
// test lets through, whatever the search knows of the constants that the state may hold.
TEST_F(Recompiler, RunsTheCasesToTheBoundTestWhateverTheIndexIsKnownToHold) {
  constexpr uint32_t kTable = 0x82000080;
  const auto in_frame = [](uint32_t state) {
    return Code{AddImmediate(9, 0, static_cast<int16_t>(state)), StoreWord(9, 1, 8)};
  };
  const struct {
    const char* state;
    Code entry;
    Code load;
    // What the case for index n does to the state.
    std::function<Code(uint32_t)> next;
  } kStates[] = {
      {"in a register, set by each case",
       {AddImmediate(9, 0, 0)},
       {},
       [](uint32_t state) { return Code{AddImmediate(9, 0, static_cast<int16_t>(state))}; }},
      {"in the frame, set by each case", in_frame(0), {LoadWord(9, 1, 8)}, in_frame},
      {"in the frame, set once", in_frame(2), {LoadWord(9, 1, 8)}, [](uint32_t) { return Code{}; }},
  };
  for (const auto& [state, entry, load, next] : kStates) {
    SCOPED_TRACE(state);
    Code code = {StoreWordWithUpdate(1, 1, -32)};
    code.insert(code.end(), entry.begin(), entry.end());
    const auto head = static_cast<int32_t>(code.size());
    code.insert(code.end(), load.begin(), load.end());
    code.push_back(CompareLogicalWordImmediate(9, 5));
    const size_t bound_test = code.size();
    code.push_back(0);
    code.insert(code.end(), load.begin(), load.end());
    code.insert(code.end(), {ShiftLeftWord2(9, 9), AddImmediateShifted(10, 0, kTable >> 16),
                             AddImmediate(10, 10, kTable & 0xFFFF), LoadWordIndexed(9, 10, 9),
                             MoveToCounter(9), kBctr});
    // The cases for the indices 0 to 2 lead to the next state and back to the test.
    std::vector<uint32_t> table;
    for (uint32_t index = 0; index < 3; ++index) {
      table.push_back(kBase + 4 * static_cast<uint32_t>(code.size()));
      const Code step = next(index + 1);
      code.insert(code.end(), step.begin(), step.end());
      code.push_back(Branch(head - static_cast<int32_t>(code.size())));
    }
    // The indices 3 to 5 end the machine, as the test's other side does.
    const auto end = static_cast<int32_t>(code.size());
    code[bound_test] = BranchIfGreater(end - static_cast<int32_t>(bound_test));
    table.insert(table.end(), 3, kBase + 4 * static_cast<uint32_t>(end));
    code.insert(code.end(), {AddImmediate(1, 1, 32), kBlr});
    const size_t size = 4 * code.size();
    code.resize((kTable - kBase) / 4);
    code.insert(code.end(), table.begin(), table.end());

    const qor::ProcessResult result =
        Translate(Executable(code), fmt::format("units = 1\nfunctions = [[0x82000000, {}]]", size));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(Find("varnok_recomp.0.cc", R"(case (0x\w+): goto)"),
                ElementsAre("0x0", "0x1", "0x2", "0x3", "0x4", "0x5"));
  }
}

// Without a bound test a table ends where the values that its index may hold end: here a state of
// 1 or 3, masked to a byte, where the word after the table holds an address in the function.
TEST_F(Recompiler, EndsATableWithoutABoundTestAtTheLargestValueOfItsIndex) {
  constexpr uint32_t kTable = 0x82000040;
  Code code = {AddImmediate(9, 0, 1), CompareWordImmediate(0, 3, 0), BranchIfEqual(2),
               AddImmediate(9, 0, 3), RotateLeftWordAndMask(9, 9, 0, 24, 31), ShiftLeftWord2(9, 9),
               AddImmediateShifted(10, 0, kTable >> 16), AddImmediate(10, 10, kTable & 0xFFFF),
               LoadWordIndexed(9, 10, 9), MoveToCounter(9), kBctr,
               // 0x8200002C: the cases.
               AddImmediate(3, 0, 1), kBlr, AddImmediate(3, 0, 2), kBlr};
  code.resize((kTable - kBase) / 4);
  code.insert(code.end(), {0x82000034, 0x8200002C, 0x82000034, 0x8200002C, 0x82000030});

  const qor::ProcessResult result =
      Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 60]]");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(Find("varnok_recomp.0.cc", R"(case (0x\w+): goto)"),
              ElementsAre("0x0", "0x1", "0x2", "0x3"));
}

// The outer switch tests a copy of its index, or a copy of its low byte, and scales the index
// itself, as code built at -O1 does, even where the tested copy is gone by then. Unbounded, its
// table would run on into the inner table, whose words it would take for cases inside the inner
// jump's own code.
TEST_F(Recompiler, BoundsAnIndexByATestOfItsCopy) {
  constexpr uint32_t kTables = 0x82000080;
  constexpr uint32_t kInner = kTables + 12;
  const struct {
    const char* shape;
    Code bound_test;
    uint32_t scale;
  } kIndices[] = {
      {"a copy", {MoveRegister(9, 3), CompareLogicalWordImmediate(3, 2)}, ShiftLeftWord2(9, 9)},
      {"a byte",
       {RotateLeftWordAndMask(11, 3, 0, 24, 31), CompareLogicalWordImmediate(11, 2)},
       RotateLeftWordAndMask(9, 3, 2, 22, 29)},
      {"a byte in the register that then takes the table's address",
       {RotateLeftWordAndMask(10, 3, 0, 24, 31), CompareLogicalWordImmediate(10, 2)},
       RotateLeftWordAndMask(9, 3, 2, 22, 29)},
  };
  for (const auto& [shape, bound_test, scale] : kIndices) {
    SCOPED_TRACE(shape);
    Code code = bound_test;
    code.push_back(BranchIfGreater(22));
    // 0x8200000C: the outer jump, and its first case.
    std::ranges::copy(JumpThroughOffsets(kTables, 10, scale, 9), std::back_inserter(code));
    code.push_back(kBlr);
    // 0x8200002C: the second case holds the inner switch, whose cases follow it.
    code.insert(code.end(), {CompareLogicalWordImmediate(4, 2), BranchIfGreater(12)});
    std::ranges::copy(JumpThroughOffsets(kInner, 9, ShiftLeftWord2(10, 4), 10),
                      std::back_inserter(code));
    // 0x82000050: the inner cases, the outer third case and the default.
    code.insert(code.end(), {kBlr, kBlr, kBlr, kBlr, AddImmediate(3, 0, 0), kBlr});
    code.resize((kTables - kBase) / 4);
    for (const uint32_t target : {0x82000028u, 0x8200002Cu, 0x8200005Cu}) {
      code.push_back(target - kTables);
    }
    for (const uint32_t target : {0x82000050u, 0x82000054u, 0x82000058u}) {
      code.push_back(target - kInner);
    }

    const qor::ProcessResult result =
        Translate(Executable(code), "units = 1\nfunctions = [[0x82000000, 104]]");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(JumpWarnings(result.output),
                ElementsAre("82000024 jump adds", "8200004C jump adds"))
        << result.output;
  }
}

}  // namespace
