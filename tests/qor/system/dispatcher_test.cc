/*
 * Exercises how guest code is entered, left and refused. Host functions are registered as guest
 * routines, run through the dispatcher or on a guest thread, and report back through r3 or by
 * expectations of their own. The tests that resolve addresses directly cover targets that have no
 * routine. The clock test needs no runtime.
 */
#include <gtest/gtest.h>

#include <future>

#include "qor/memory/global_critical_region.h"
#include "qor/memory/guarded_copy.h"
#include "qor/system/guest_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"

namespace qor::runtime {
namespace {

using namespace std::chrono_literals;

// Sums 1 to r4 by calling the routine at r3 through the host, with its own term on the guest stack.
void SumRecursively(PPCContext& ctx, uint8_t* base) {
  if (ctx.r4.u32 == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // The term lies just below this frame's stack pointer. The nested call must keep clear of these
  // bytes, or the value read back afterwards would be that of a deeper call.
  StoreBE(base + ctx.r1.u32 - 8, ctx.r4.u32);
  FunctionDispatcher& dispatcher = *system::kernel_state()->function_dispatcher();
  const uint32_t rest = dispatcher.Execute(ctx.r3.u32, {ctx.r3.u32, ctx.r4.u32 - 1}).value();
  ctx.r3.u64 = rest + LoadBE<uint32_t>(base + ctx.r1.u32 - 8);
}

class DispatcherTest : public testing::Test {
 protected:
  test::TestRuntime runtime_;
  FunctionDispatcher& dispatcher_ = *runtime_.function_dispatcher();
};

TEST_F(DispatcherTest, NestedCallsKeepTheirFrames) {
  const uint32_t routine = runtime_.AddRoutine(SumRecursively);
  EXPECT_EQ(dispatcher_.Execute(routine, {routine, 10}), 55u);
  EXPECT_FALSE(dispatcher_.Execute(routine + 4));
  EXPECT_FALSE(dispatcher_.Execute(0));
}

TEST_F(DispatcherTest, GuestAndHostKeepTheirOwnFloatingPointControl) {
  using ppc::FPSCRRegister;
  const uint32_t routine = runtime_.AddRoutine([](PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.fpscr.csr, FPSCRRegister::getcsr());
    ctx.r3.u64 = ctx.fpscr.csr;
    ctx.fpscr.enableFlushMode();
  });
  const uint32_t before = FPSCRRegister::getcsr();
  // The host value differs from the 0x1F80 that the guest has to see, and the routine changes its
  // own with flush mode, so a leak in either direction shows.
  FPSCRRegister::setcsr(0x7D80);
  const auto seen = dispatcher_.Execute(routine);
  const uint32_t after = FPSCRRegister::getcsr();
  FPSCRRegister::setcsr(before);
  EXPECT_EQ(seen, 0x1F80u);
  EXPECT_EQ(after, 0x7D80u);
}

TEST_F(DispatcherTest, AnInterruptWaitsForTheGlobalCriticalRegion) {
  const uint32_t routine = runtime_.AddRoutine([](PPCContext& ctx, uint8_t*) { ++ctx.r3.u64; });
  // Held here while the interrupt is raised on another thread; the routine can turn 4 into 5 only
  // after the unlock.
  auto lock = thread::global_critical_region::Acquire();
  auto result = std::async([&] { return dispatcher_.ExecuteInterrupt(routine, {4}); });
  EXPECT_EQ(result.wait_for(30ms), std::future_status::timeout);
  lock.unlock();
  EXPECT_EQ(result.get(), 5u);
}

TEST_F(DispatcherTest, AnUnknownTargetIsLoggedAndReturnsZero) {
  test::LogCapture log;
  PPCContext ctx{};
  ctx.r3.u64 = 9;
  ctx.last_indirect_target = 0x82160104;
  ResolveIndirectFunction(0x82160104)(ctx, nullptr);
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_TRUE(log.Has("No translated function at 82160104"));
}

TEST_F(DispatcherTest, AJumpToNowhereEndsTheTitleAndSaysWhereItWas) {
  test::LogCapture log;
  // Static because the routine is a lambda without captures; cleared below for a repeated run in
  // one process.
  static bool went_on;
  went_on = false;
  const uint32_t routine = runtime_.AddRoutine([](PPCContext& ctx, uint8_t* base) {
    ResolveIndirectJump(0x82160208, 0x82160244)(ctx, base);
    went_on = true;
  });
  const auto thread = runtime_.kernel_state()->CreateThread(
      {.function = runtime_.function_dispatcher()->GetFunction(routine)});
  ASSERT_TRUE(thread);
  thread->Resume();
  EXPECT_TRUE(thread->Wait(10s));
  EXPECT_FALSE(went_on);
  constexpr char kReason[] = "jump at 82160208 to 82160244 leads to no label";
  EXPECT_NE(runtime_.kernel_state()->fault().find(kReason), std::string::npos);
  EXPECT_TRUE(runtime_.kernel_state()->termination().stop_requested());
  EXPECT_TRUE(log.Has(kReason));
}

TEST_F(DispatcherTest, AStackEndsInAGuardPage) {
  const auto neighbour = GuestStack::Create(*runtime_.memory());
  const auto stack = GuestStack::Create(*runtime_.memory(), 0x4000);
  uint8_t* base = runtime_.memory()->virtual_membase();
  // 0x4000 bytes below the initial stack pointer still belongs to the stack; 0x1000 further down
  // does not, and the write reports failure.
  EXPECT_TRUE(memory::GuardedWrite(base, stack->stack_pointer() - 0x4000, "x", 1));
  EXPECT_FALSE(memory::GuardedWrite(base, stack->stack_pointer() - 0x5000, "x", 1));
}

TEST(GuestClockTest, CountsFiftyMillionTicksASecond) {
  test::ManualClock clock;
  const uint64_t start = chrono::Clock::QueryGuestTickCount();
  // 100 seconds make 5,000,000,000 ticks, more than 32 bits hold, so a truncated count would fail
  // too.
  clock.Advance(100s);
  EXPECT_EQ(chrono::Clock::QueryGuestTickCount() - start, 5'000'000'000u);
}

}  // namespace
}  // namespace qor::runtime
