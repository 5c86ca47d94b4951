// Jump tables of offsets, which the guest compiler makes unless it is told otherwise: the
// recompiler cannot follow them and warns of each one, wherever the function reaches it from, and a
// translated jump through one ends in the jump's resolver instead of running on.

#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "guest_symbols.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/ppc/guest_memory.h"
#include "tests/support/guest/guest_machine.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::AllOf;
using testing::Each;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Optional;
using testing::SizeIs;
using testing::StartsWith;

constexpr char kTableOfOffsets[] = "the jump adds a word of a table to the table's address";
constexpr char kSwitchAdvice[] = "compile the guest with -mno-relative-jumptables";

struct Warning {
  uint32_t jump;
  std::string reason;
  std::string advice;

  friend void PrintTo(const Warning& warning, std::ostream* out) {
    *out << fmt::format("{:08X}: {}; {}", warning.jump, warning.reason, warning.advice);
  }
};

using Warnings = std::multimap<uint32_t, Warning>;

// The recompiler's warnings of jumps through the counter in the guest that `folder` holds, by the
// function they are in.
Warnings Translate(const std::string& folder) {
  const test::TempDir out;
  const qor::ProcessResult result =
      qor::RunProcess({.arguments = {test::BinaryDir() + "/recompiler", folder + "/default.xex",
                                     folder + "/default.toml", out / "out"},
                       .merge_errors = true})
          .value();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  const std::regex pattern(
      "warning: ([0-9A-F]{8}): bcctr in sub_([0-9A-F]{8}): ([^;\n]*); ([^\n]*)");
  Warnings found;
  for (auto match = std::sregex_iterator(result.output.begin(), result.output.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    found.emplace(std::stoul((*match)[2], nullptr, 16),
                  Warning{static_cast<uint32_t>(std::stoul((*match)[1], nullptr, 16)), (*match)[3],
                          (*match)[4]});
  }
  return found;
}

const Warnings& GuestWarnings() {
  static const Warnings warnings = Translate(GUEST_FOLDER);
  return warnings;
}

std::vector<Warning> WarningsIn(const Warnings& all, uint32_t function) {
  const auto [first, last] = all.equal_range(function);
  std::vector<Warning> warnings;
  for (auto warning = first; warning != last; ++warning) warnings.push_back(warning->second);
  return warnings;
}

// The address of each function that the tool's configuration in `folder` names.
std::map<std::string, uint32_t> Functions(const std::string& folder) {
  const std::string config = qor::ReadTextFile(folder + "/default.toml").value();
  const std::regex pattern(R"(\[0x([0-9A-F]+), 0x[0-9A-F]+\],\s*# (\w+))");
  std::map<std::string, uint32_t> functions;
  for (auto match = std::sregex_iterator(config.begin(), config.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    functions.emplace((*match)[2], static_cast<uint32_t>(std::stoul((*match)[1], nullptr, 16)));
  }
  return functions;
}

struct Tables {
  const char* function;
  size_t count;
};

constexpr Tables kTables[] = {
    {"Interpret", 1},
    // The inner switch is reached only through a case of the outer one.
    {"Nested", 2},
    // The table's address is loaded back from a stack slot before the jump.
    {"Format", 1},
};

// Each jump through a table of offsets is warned of once, as one.
void ExpectEachTableWarnedOf(const Warnings& all, uint32_t function, size_t tables) {
  const std::vector<Warning> warnings = WarningsIn(all, function);
  EXPECT_THAT(warnings,
              AllOf(SizeIs(tables), Each(AllOf(Field(&Warning::reason, StartsWith(kTableOfOffsets)),
                                               Field(&Warning::advice, kSwitchAdvice)))))
      << std::hex << function;
  std::set<uint32_t> jumps;
  for (const Warning& warning : warnings) jumps.insert(warning.jump);
  EXPECT_THAT(jumps, SizeIs(tables)) << std::hex << function;
}

TEST(RelativeJumpTable, EachTableIsWarnedOfAtTranslation) {
  const std::map<std::string, uint32_t> functions = {
      {"Interpret", guest::kInterpret}, {"Nested", guest::kNested}, {"Format", guest::kFormat}};
  for (const auto& [function, tables] : kTables) {
    ExpectEachTableWarnedOf(GuestWarnings(), functions.at(function), tables);
  }
}

// Without optimisation the index is loaded again from the frame after its bound test; at -O1 it is
// tested in a copy; with a frame pointer the table's address is spilled through it.
TEST(RelativeJumpTable, EachTableIsWarnedOfWhateverTheOptions) {
  for (const std::string variant : {"O0", "O1", "O2_frame_pointer", "Os"}) {
    SCOPED_TRACE(variant);
    const std::string folder = VARIANTS_FOLDER "/built_" + variant;
    const Warnings warnings = Translate(folder);
    const std::map<std::string, uint32_t> functions = Functions(folder);
    for (const auto& [function, tables] : kTables) {
      ExpectEachTableWarnedOf(warnings, functions.at(function), tables);
    }
  }
}

// Offsets between labels that the program's own computed goto adds to a label are no switch's, and
// the option that mends a switch's would not mend them; a table of the labels' addresses does.
TEST(RelativeJumpTable, TheProgramsOwnOffsetsBetweenLabelsGetTheirOwnAdvice) {
  const std::string folder = VARIANTS_FOLDER "/built_label_offsets";
  const Warnings warnings = Translate(folder);
  const std::map<std::string, uint32_t> functions = Functions(folder);
  const std::vector<Warning> by_offsets = WarningsIn(warnings, functions.at("StepByOffsets"));
  ASSERT_THAT(by_offsets, SizeIs(1));
  EXPECT_THAT(by_offsets[0].reason,
              StartsWith("the jump adds a word of a table to an address other than the table's"));
  EXPECT_THAT(by_offsets[0].advice,
              AllOf(HasSubstr("goto *labels[i]"), Not(HasSubstr("-mno-relative-jumptables"))));
  EXPECT_THAT(WarningsIn(warnings, functions.at("StepByAddresses")), IsEmpty());
  // Offsets added to an address that the image does not show could be either's.
  const std::vector<Warning> from_a_given_base =
      WarningsIn(warnings, functions.at("StepFromAGivenBase"));
  ASSERT_THAT(from_a_given_base, SizeIs(1));
  EXPECT_THAT(from_a_given_base[0].reason, StartsWith("the jump's target is not known"));
  EXPECT_THAT(from_a_given_base[0].advice,
              AllOf(HasSubstr(kSwitchAdvice), HasSubstr("goto *labels[i]")));
}

TEST(RelativeJumpTable, EndsInTheResolverWhenRun) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  constexpr uint32_t kCode = 0x1000;
  constexpr uint8_t kProgram[] = {0, 1, 6, 40, 2, 7};
  std::ranges::copy(kProgram, machine.base + kCode);
  machine.ctx.r3.u64 = kCode;
  machine.ctx.r4.u64 = sizeof kProgram;
  const std::optional<test::StrayJump> stray =
      test::CatchStrayJump([&] { machine.RunAt(guest::kInterpret); });
  ASSERT_TRUE(stray);
  EXPECT_EQ(stray->jump, WarningsIn(GuestWarnings(), guest::kInterpret).at(0).jump);
  // The target is the table's address plus the first opcode's offset, which is no function.
  EXPECT_NE(stray->target, 0);
  EXPECT_EQ(stray->target, machine.ctx.last_indirect_target);
  EXPECT_EQ(machine.Function(stray->target), nullptr);
}

// Not run on its own: the case below runs it to see that it fails.
TEST(GuestMachine, DISABLED_RunsIntoATableOfOffsets) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  EXPECT_EQ(machine.Call(guest::kNested, 1u, 0u, 5u), 15);
}

TEST(GuestMachine, FailsACaseWhoseCodeJumpsToNoLabelAndNamesTheJump) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  const std::optional<test::StrayJump> expected =
      test::CatchStrayJump([&] { machine.Call(guest::kNested, 1u, 0u, 5u); });
  ASSERT_TRUE(expected);
  const qor::ProcessResult result =
      qor::RunProcess(
          {.arguments = {qor::OwnExecutable(), "--gtest_also_run_disabled_tests",
                         "--gtest_filter=GuestMachine.DISABLED_RunsIntoATableOfOffsets"},
           .merge_errors = true})
          .value();
  EXPECT_NE(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output,
              HasSubstr("[  FAILED  ] GuestMachine.DISABLED_RunsIntoATableOfOffsets"));
  EXPECT_THAT(result.output, HasSubstr(fmt::format("The guest's jump at {:08X} to {:08X} leads to "
                                                   "no label of its function and to no function",
                                                   expected->jump, expected->target)));
}

}  // namespace
