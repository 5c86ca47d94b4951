/*
 * Starts guest threads on host routines and checks how they suspend, wait, end and are torn down.
 * Start registers a routine at a guest address and creates a thread whose argument arrives in r3,
 * where the kernel exports expect their first argument. An export can therefore serve as a
 * thread's routine directly, and waiting on the thread's handle tells when it has ended.
 */
#include <atomic>

#include "tests/qor/kernel/kernel_fixture.h"
#include "tests/support/wait.h"

namespace qor::kernel {
namespace {

class ThreadTest : public KernelTest {
 protected:
  Handle Start(PPCFunc* routine, uint32_t argument, uint32_t flags = 0) {
    EXPECT_EQ(Nt(__imp__ExCreateThread, handle_, 0, guest_.AddRoutine(routine), argument, flags),
              Status::kSuccess);
    return Value(handle_);
  }
};

void WaitForEvent(PPCContext& ctx, uint8_t* base) {
  // r3 already holds the event's handle from the thread's argument, so just the timeout is
  // missing.
  ctx.r4.u64 = kWaitForever;
  __imp__NtWaitForSingleObject(ctx, base);
}

TEST_F(ThreadTest, ASuspendedThreadRunsOnceResumed) {
  const Handle event = NewEvent(EventReset::kManual);
  const Handle thread = Start(__imp__NtSetEvent, event, kCreateSuspended);
  EXPECT_FALSE(Await(event, 20));
  EXPECT_EQ(Nt(__imp__NtResumeThread, thread), Status::kSuccess);
  EXPECT_TRUE(Await(thread));
  // The thread has ended by now, so its event must be set without any further waiting.
  EXPECT_TRUE(Await(event, 0));

  EXPECT_EQ(Nt(__imp__NtSetEvent, thread), Status::kInvalidHandle);
  EXPECT_EQ(Nt(__imp__ExCreateThread, handle_, 0, kWildAddress, 0, 0), Status::kInvalidParameter);
  EXPECT_EQ(Nt(__imp__ExCreateThread, handle_, 0xFFFFFFFF, guest_.AddRoutine(WaitForEvent), 0, 0),
            Status::kNoMemory);
}

TEST_F(ThreadTest, EndedThreadsGiveTheirStacksBack) {
  const uint32_t routine = guest_.AddRoutine([](PPCContext&, uint8_t*) {});
  for (int i = 0; i < 8; ++i) {
    // Eight stacks of 200 MiB come to 1,600 MiB, but no two are needed at once. The handles stay
    // open, so a stack has to be freed when its thread ends, not when its handle closes.
    ASSERT_EQ(Nt(__imp__ExCreateThread, handle_, 200 << 20, routine, 0, 0), Status::kSuccess);
    ASSERT_TRUE(Await(Value(handle_)));
  }
}

TEST_F(ThreadTest, AnAutomaticEventReleasesOneWaiterAndAManualOneAll) {
  const Handle automatic = NewEvent(EventReset::kAutomatic, /*signalled=*/true);
  const Handle first = Start(WaitForEvent, automatic);
  const Handle second = Start(WaitForEvent, automatic);
  ASSERT_TRUE(test::WaitUntil([&] { return Await(first, 0) || Await(second, 0); }));
  // Exactly one thread may have ended: the automatic event resets itself when it releases a
  // waiter. The second set below frees the other.
  EXPECT_NE(Await(first, 20), Await(second, 20));
  Nt(__imp__NtSetEvent, automatic);
  EXPECT_TRUE(Await(first) && Await(second));

  const Handle manual = NewEvent(EventReset::kManual);
  const Handle waiters[] = {Start(WaitForEvent, manual), Start(WaitForEvent, manual)};
  Nt(__imp__NtSetEvent, manual);
  EXPECT_TRUE(Await(waiters[0]) && Await(waiters[1]) && Await(manual, 0));
  Nt(__imp__NtClearEvent, manual);
  EXPECT_EQ(Nt(__imp__NtWaitForSingleObject, manual, 0), Status::kTimeout);
}

TEST_F(ThreadTest, AReferenceOutlivesItsHandle) {
  const Handle event = NewEvent(EventReset::kManual);
  const auto output = guest_.New<Ptr<ReferencedObject>>();
  ASSERT_EQ(Nt(__imp__ObReferenceObjectByHandle, event, output), Status::kSuccess);
  const Ptr<ReferencedObject> reference = Load(output).value();
  EXPECT_EQ(Nt(__imp__KeSetEvent, reference), Status::kSuccess);
  EXPECT_TRUE(Await(event, 0));

  EXPECT_EQ(Nt(__imp__NtClose, event), Status::kSuccess);
  EXPECT_EQ(Nt(__imp__NtClose, event), Status::kInvalidHandle);
  // The closed handle is invalid, but the reference keeps the event alive until it is given back.
  EXPECT_EQ(Nt(__imp__KeSetEvent, reference), Status::kSuccess);
  EXPECT_EQ(Nt(__imp__ObDereferenceObject, reference), Status::kSuccess);
  EXPECT_EQ(Nt(__imp__ObDereferenceObject, reference), Status::kInvalidHandle);
  EXPECT_EQ(Nt(__imp__KeSetEvent, reference), Status::kInvalidHandle);
}

std::atomic<int> g_started;
std::atomic<int> g_unwound;

// Makes the call with the thread's argument for ever, as a title's loop does.
template <PPCFunc* kCall>
void Repeat(PPCContext& ctx, uint8_t* base) {
  struct Hook {
    // Runs only if the thread's stack is unwound, so a thread that is simply killed would be
    // missing from the count.
    ~Hook() { ++g_unwound; }
  } const hook;
  ++g_started;
  // The call returns its result in r3, so the argument is put back before each further round.
  for (const uint64_t argument = ctx.r3.u64;; ctx.r3.u64 = argument) kCall(ctx, base);
}

void ReceiveNothing(PPCContext& ctx, uint8_t* base) {
  ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = 0;
  __imp__NetDll_recvfrom(ctx, base);
}

TEST_F(ThreadTest, TerminationUnwindsThreadsWhateverTheyWaitFor) {
  Start(Repeat<WaitForEvent>, NewEvent(EventReset::kManual));
  Start(Repeat<__imp__KeDelayExecutionThread>, 4'000'000'000);
  // This call returns at once, so the thread spins without waiting and must be stopped between
  // calls.
  Start(Repeat<__imp__KeGetCurrentProcessType>, 0);
  Start(Repeat<ReceiveNothing>, guest_.Call(__imp__NetDll_socket, SocketType::kDatagram));
  Start(Repeat<WaitForEvent>, 0, kCreateSuspended);
  // Five threads exist, but the suspended one does not reach the counter, neither now nor during
  // the shutdown.
  ASSERT_TRUE(test::WaitUntil([] { return g_started == 4; }));
  EXPECT_TRUE(guest_.Shutdown());
  EXPECT_EQ(g_started, 4);
  EXPECT_EQ(g_unwound, 4);
}

}  // namespace
}  // namespace qor::kernel
