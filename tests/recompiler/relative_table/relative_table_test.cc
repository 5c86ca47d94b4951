// A jump table of offsets, which the guest compiler makes unless it is told otherwise: the
// recompiler cannot follow it, says so, and the translated jump ends in the jump's resolver
// instead of running on.

#include <gmock/gmock.h>

#include <regex>

#include "guest_symbols.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/ppc/guest_memory.h"
#include "tests/support/guest/guest_machine.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;

// The guest address of the jump that the recompiler warns of in the interpreter.
std::optional<uint32_t> WarnedJump() {
  const test::TempDir folder;
  const qor::ProcessResult result =
      qor::RunProcess({.arguments = {test::BinaryDir() + "/recompiler", GUEST_FOLDER "/default.xex",
                                     GUEST_FOLDER "/default.toml", folder / "out"},
                       .merge_errors = true})
          .value();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output, HasSubstr("-mno-relative-jumptables"));
  const std::regex warning(
      fmt::format("warning: ([0-9A-F]{{8}}): bcctr in sub_{:08X}: the jump "
                  "adds a word of a table to the table's address",
                  guest::kInterpret));
  std::smatch match;
  if (!std::regex_search(result.output, match, warning)) return std::nullopt;
  return std::stoul(match[1], nullptr, 16);
}

TEST(RelativeJumpTable, IsReportedWhenTranslatedAndEndsInTheResolverWhenRun) {
  const std::optional<uint32_t> jump = WarnedJump();
  ASSERT_TRUE(jump);
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  constexpr uint32_t kCode = 0x1000;
  constexpr uint8_t kProgram[] = {0, 1, 6, 40, 2, 7};
  std::ranges::copy(kProgram, machine.base + kCode);
  machine.ctx.r3.u64 = kCode;
  machine.ctx.r4.u64 = sizeof kProgram;
  machine.RunAt(guest::kInterpret);
  EXPECT_EQ(machine.ctx.r3.u64, machine.kStrayJump);
  EXPECT_EQ(machine.stray_jump, *jump);
  // The target is the table's address plus the first opcode's offset, which is no function.
  EXPECT_NE(machine.ctx.last_indirect_target, 0);
  EXPECT_EQ(machine.Function(machine.ctx.last_indirect_target), nullptr);
}

}  // namespace
