#pragma once

#include <filesystem>
#include <functional>

namespace test {

// Runs `body` in a process of its own, for a case whose state lasts as long as the process, as the
// program's does. The body makes and ends what it needs there, and its failures become the calling
// case's. That process is this test program started again, which runs the calling case up to this
// call: the case does nothing before it.
//
//   TEST(TickRateAlone, FixingTheRateLastsTheRun) {
//     test::RunInOwnProcess([] { FixTickRate(); ... });
//   }
void RunInOwnProcess(const std::function<void()>& body);

// Makes the process a user without rights, who owns `owned` and all that it holds, where it runs as
// the superuser, who reads every file and folder; nothing otherwise. For a process of its own, as
// the superuser's rights do not come back. False where no user without rights can be had.
bool DropRights(const std::filesystem::path& owned);

}  // namespace test
