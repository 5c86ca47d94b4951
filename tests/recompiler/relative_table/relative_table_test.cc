// Jump tables of offsets, which the guest compiler makes unless it is told otherwise: the
// recompiler cannot follow them and warns of each one, wherever the function reaches it from, and a
// translated jump through one ends in the jump's resolver instead of running on.

#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <set>

#include "guest_symbols.h"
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
using testing::Optional;
using testing::SizeIs;
using testing::StartsWith;

constexpr char kTableOfOffsets[] = "the jump adds a word of a table to the table's address";

struct Warning {
  uint32_t jump;
  std::string reason;

  friend void PrintTo(const Warning& warning, std::ostream* out) {
    *out << fmt::format("{:08X}: {}", warning.jump, warning.reason);
  }
};

// The recompiler's warnings of jumps through the counter, by the function they are in.
const std::multimap<uint32_t, Warning>& Warnings() {
  static const std::multimap<uint32_t, Warning> warnings = [] {
    const test::TempDir folder;
    const qor::ProcessResult result =
        qor::RunProcess(
            {.arguments = {test::BinaryDir() + "/recompiler", GUEST_FOLDER "/default.xex",
                           GUEST_FOLDER "/default.toml", folder / "out"},
             .merge_errors = true})
            .value();
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("-mno-relative-jumptables"));
    const std::regex pattern("warning: ([0-9A-F]{8}): bcctr in sub_([0-9A-F]{8}): ([^;\n]*)");
    std::multimap<uint32_t, Warning> found;
    for (auto match = std::sregex_iterator(result.output.begin(), result.output.end(), pattern);
         match != std::sregex_iterator(); ++match) {
      found.emplace(
          std::stoul((*match)[2], nullptr, 16),
          Warning{static_cast<uint32_t>(std::stoul((*match)[1], nullptr, 16)), (*match)[3]});
    }
    return found;
  }();
  return warnings;
}

std::vector<Warning> WarningsIn(uint32_t function) {
  const auto [first, last] = Warnings().equal_range(function);
  std::vector<Warning> warnings;
  for (auto warning = first; warning != last; ++warning) warnings.push_back(warning->second);
  return warnings;
}

TEST(RelativeJumpTable, EachTableIsWarnedOfAtTranslation) {
  const struct {
    uint32_t function;
    size_t tables;
  } kFunctions[] = {
      {guest::kInterpret, 1},
      // The inner switch is reached only through a case of the outer one.
      {guest::kNested, 2},
      // The table's address is loaded back from a stack slot before the jump.
      {guest::kFormat, 1},
  };
  for (const auto [function, tables] : kFunctions) {
    const std::vector<Warning> warnings = WarningsIn(function);
    EXPECT_THAT(warnings,
                AllOf(SizeIs(tables), Each(Field(&Warning::reason, StartsWith(kTableOfOffsets)))))
        << std::hex << function;
    std::set<uint32_t> jumps;
    for (const Warning& warning : warnings) jumps.insert(warning.jump);
    EXPECT_THAT(jumps, SizeIs(tables)) << std::hex << function;
  }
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
  EXPECT_EQ(stray->jump, WarningsIn(guest::kInterpret).at(0).jump);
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
