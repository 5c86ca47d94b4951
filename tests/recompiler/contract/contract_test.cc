// What hooks, replacements and the runtime may rely on of translated code.

#include <gmock/gmock.h>
#include <sys/mman.h>

#include <thread>

#include "guest_symbols.h"
#include "qor/logging/log_output.h"
#include "qor/memory/mmio_handler.h"
#include "qor/ppc/guest_memory.h"
#include "qor/ppc/hook.h"
#include "qor/system/guest_clock.h"
#include "tests/support/guest/guest_machine.h"
#include "tests/support/log_capture.h"

QOR_HOOK(sub_82160100) {
  __imp__sub_82160100(ctx, base);
  ctx.r3.u64 += 100;
}

QOR_DEFINE_IMPORT(KeQueryPerformanceFrequency) {
  QOR_RUNTIME_IMPORT(KeQueryPerformanceFrequency)(ctx, base);
  ctx.r3.u64 += 1;
}

namespace {

using qor::ppc::LoadGuest;
using qor::ppc::StoreGuest;
using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::Optional;

constexpr uint32_t kData = 0x1000;

auto StrayJumpIs(uint32_t jump, uint32_t target) {
  return AllOf(Field(&test::StrayJump::jump, jump), Field(&test::StrayJump::target, target));
}

class TranslatedCode : public testing::Test, protected test::GuestMachine {
 protected:
  TranslatedCode() : GuestMachine(PPCImageConfig, GUEST_FOLDER) {}

  // The host's rounding and flush modes; its exception flags come and go.
  static uint32_t HostModes() { return qor::ppc::FPSCRRegister::getcsr() & 0xE040; }
};

TEST_F(TranslatedCode, EveryKindOfCallerReachesTheHookAndTheHookItsBody) {
  const struct {
    uint32_t caller;
    bool links;
  } kCallers[] = {{guest::kCallHooked, true},          {guest::kJumpToHooked, false},
                  {guest::kJumpToHookedIfZero, false}, {guest::kCallCounter, true},
                  {guest::kJumpToCounter, false},      {guest::kCallLink, true}};
  for (const auto [caller, links] : kCallers) {
    ctx.r3.u64 = 0;
    ctx.lr = guest::kHooked;
    ctx.ctr = 0xFFFFFFFF00000003 | guest::kHooked;
    RunAt(caller);
    EXPECT_EQ(ctx.r3.u64, 101) << std::hex << caller;
    EXPECT_EQ(ctx.lr, links ? caller + 4 : guest::kHooked) << std::hex << caller;
  }
  EXPECT_EQ(Call(guest::kJumpToHookedIfZero, 5), 5);
  EXPECT_EQ(Call(guest::kRunsIntoNext), 42);
  EXPECT_EQ(ctx.last_indirect_target, 0);
}

TEST_F(TranslatedCode, AReplacedImportForwardsToTheRuntime) {
  EXPECT_EQ(Call(guest::kCallReplacedImport), qor::chrono::Clock::kGuestTicksPerSecond + 1);
  EXPECT_EQ(Function(guest::kKeQueryPerformanceFrequency), __imp__KeQueryPerformanceFrequency);
}

TEST_F(TranslatedCode, TargetsWithoutAnEntryGoToTheResolver) {
  const uint32_t end = PPCImageConfig.code_base + PPCImageConfig.FunctionTableRange();
  qor::StoreLE(base + PPCImageConfig.FunctionTableEntry(end - 4), Function(guest::kAddTwo));
  qor::StoreLE(base + PPCImageConfig.FunctionTableEntry(end), Function(guest::kAddTwo));
  ctx.ctr = end - 4;
  EXPECT_EQ(Call(guest::kCallCounter, 1), 3);
  for (const uint32_t target : {end, guest::kHooked + 4, PPCImageConfig.code_base - 4, 0u}) {
    ctx.ctr = target;
    RunAt(guest::kCallCounter);
    EXPECT_EQ(std::exchange(ctx.r3.u64, 0), kUnresolved);
    EXPECT_EQ(ctx.last_indirect_target, target);
  }
}

TEST_F(TranslatedCode, AJumpToNoFunctionEndsThereNamingTheJumpAndItsTarget) {
  for (const uint32_t target : {guest::kHooked + 4, PPCImageConfig.code_base - 4, 0u}) {
    ctx.ctr = target;
    EXPECT_THAT(test::CatchStrayJump([&] { RunAt(guest::kJumpToCounter); }),
                Optional(StrayJumpIs(guest::kJumpToCounter, target)));
    EXPECT_EQ(ctx.last_indirect_target, target);
  }
}

TEST_F(TranslatedCode, ASwitchFollowsTheTableOfTheImage) {
  std::fill_n(base + guest::kSwitchTable, 16, 0);
  const auto result = [&](uint32_t index) { return Call(guest::kSwitch, index); };
  EXPECT_THAT((std::array{result(0), result(1), result(2), result(3)}), ElementsAre(10, 20, 10, 3));
}

TEST_F(TranslatedCode, AnUntracedJumpReachesStoredLabelsAndOtherFunctions) {
  EXPECT_EQ(Call(guest::kUntracedSwitch, guest::kSwitchTable, 16), 30);
  EXPECT_EQ(Call(guest::kUntracedSwitch, guest::kSwitchTable, 20), guest::kAddTwo + 2);
  // A label of another function.
  EXPECT_THAT(test::CatchStrayJump([&] { Call(guest::kUntracedSwitch, guest::kSwitchTable, 0); }),
              Optional(StrayJumpIs(guest::kUntracedSwitch + 8, guest::kSwitch + 32)));
}

TEST_F(TranslatedCode, RegistrationYieldsTheMappingsInAscendingOrder) {
  struct Recorder final : qor::runtime::IModuleRegistrar {
    void SetFunction(uint32_t address, PPCFunc* function) override {
      EXPECT_GT(address, std::exchange(previous, address));
      EXPECT_EQ(address, next->guest);
      EXPECT_EQ(function, (next++)->host);
    }
    const PPCFuncMapping* next = PPCImageConfig.func_mappings;
    uint32_t previous = 0;
  } recorder;
  varnok_RegisterFunctions(&recorder);
  EXPECT_EQ(recorder.next->host, nullptr);
  EXPECT_EQ(PPCFuncMappings[0].host, sub_82160100);
}

TEST_F(TranslatedCode, TwoThreadsOnTheDecrementLoopLoseNothing) {
  StoreGuest<uint32_t>(base, kData, 200'005);
  std::thread other([this, own = ctx]() mutable {
    qor::ppc::GuestCallScope(own, base).Call(Function(guest::kDecrement), kData, 100'000);
  });
  Call(guest::kDecrement, kData, 100'000);
  other.join();
  EXPECT_EQ(LoadGuest<uint32_t>(base, kData), 5);
}

TEST_F(TranslatedCode, InterruptsReadAsOffWhileTheLockIsHeld) {
  EXPECT_EQ(Call(guest::kEnter), 0);
  EXPECT_EQ(Call(guest::kEnter), 0);
  EXPECT_EQ(Call(guest::kLeave), 0);
  ctx.msr = 0xFFFFFFFF;
  RunAt(guest::kLeave);
  EXPECT_EQ(ctx.r3.u64, 0x8000);
  EXPECT_EQ(ctx.msr, 0xFFFF7FDF);
}

TEST_F(TranslatedCode, AConditionalStoreSucceedsExactlyOnEqualBytes) {
  StoreGuest<uint64_t>(base, kData, 0x0000000511223344);
  ctx.r3.u64 = kData;
  RunAt(guest::kReserve);
  EXPECT_EQ(ctx.reservation.u64, 0x4433221105000000);
  ctx.r4.u64 = 4;
  ctx.xer.so = 1;
  for (const auto& [found, left, cr0] : {std::array{7, 7, 0b0001}, std::array{5, 4, 0b0011}}) {
    StoreGuest<int32_t>(base, kData, found);
    RunAt(guest::kStoreIfUnchanged);
    EXPECT_EQ(LoadGuest<int32_t>(base, kData), left);
    EXPECT_EQ(ctx.cr0.bits(), cr0);
  }
}

TEST_F(TranslatedCode, ALoopWithAnOrderingInstructionSeesAnotherThreadsStore) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "guest threads share memory through plain accesses";
#endif
  std::jthread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    StoreGuest<uint32_t>(base, kData, 9);
  });
  ctx.r3.u64 = kData;
  RunAt(guest::kWaitForWord);
  EXPECT_EQ(ctx.r4.u64, 9);
}

TEST_F(TranslatedCode, TrapsAreLoggedAndPassedOver) {
  qor::SetLogLevel(qor::LogLevel::kDebug);
  test::LogCapture log;
  std::memcpy(base + kData, "abcdef", 6);
  EXPECT_EQ(Call(guest::kTrapAlways, kData, 0x100010003), 7);
  Call(guest::kTrapDoubleword, 0xFFFFFFFF00000000);
  Call(guest::kTrapWord, 1);
  Call(guest::kTrapWord, 0xFFFFFFFF00000000);
  Call(guest::kTrapOnEqualRegisters, 0x100000005, 5);
  EXPECT_THAT(log.lines(),
              ElementsAre("tw/td trap hit (type 22)", "Unknown trap type 21", "(service trap) abc",
                          "tw/td trap hit (type 0)", "tw/td trap hit (type 0)"));
}

TEST_F(TranslatedCode, AServiceTrapNamesATextThatTheGuestCannotRead) {
  constexpr uint32_t kLocked = 0x3000;
  ASSERT_EQ(mprotect(base + kLocked, 0x1000, PROT_NONE), 0);
  qor::SetLogLevel(qor::LogLevel::kDebug);
  test::LogCapture log;
  std::memcpy(base + kLocked - 2, "ab", 2);
  Call(guest::kTrapAlways, kLocked - 2, 4);
  Call(guest::kTrapAlways, 0xFFFFFFF0, 0x20);
  Call(guest::kTrapAlways, kLocked, 0);
  mprotect(base + kLocked, 0x1000, PROT_READ | PROT_WRITE);
  EXPECT_THAT(log.lines(),
              ElementsAre("tw/td trap hit (type 22)", "Unknown trap type 21",
                          "(service trap) unreadable text of 4 bytes at 00002FFE",
                          "tw/td trap hit (type 22)", "Unknown trap type 21",
                          "(service trap) unreadable text of 32 bytes at FFFFFFF0",
                          "tw/td trap hit (type 22)", "Unknown trap type 21", "(service trap) "));
}

TEST_F(TranslatedCode, TheTimeBaseIsTheGuestClock) {
  const uint64_t before = qor::chrono::Clock::QueryGuestTickCount();
  RunAt(guest::kReadTimeBase);
  EXPECT_GE(ctx.r3.u64, before);
  EXPECT_LE(ctx.r3.u64, qor::chrono::Clock::QueryGuestTickCount());
}

TEST_F(TranslatedCode, OnlyMarkedAccessesInTheWindowReachTheDevice) {
  constexpr uint32_t kDevice = 0x7F000000;
  auto* handler = qor::runtime::MMIOHandler::global_handler();
  uint32_t device_word = 0;
  ASSERT_TRUE(handler->RegisterRange(
      kDevice, 4, &device_word, [](void* word, uint32_t) { return *static_cast<uint32_t*>(word); },
      [](void* word, uint32_t, uint32_t value) { *static_cast<uint32_t*>(word) = value; }));

  ctx.r3.u64 = kDevice;
  ctx.r4.u64 = 0xAAAAAAAA11223344;
  RunAt(guest::kDeviceAccesses);
  EXPECT_EQ(ctx.r5.u64, 0x44332211);
  EXPECT_EQ(ctx.r6.u64, 0x3344);
  EXPECT_EQ(LoadGuest<uint32_t>(base, kDevice), 0);

  for (const auto& [routine, address] :
       {std::pair{guest::kDeviceAccesses, kDevice - 4},
        std::pair{guest::kDeviceAccesses, 0x80000000}, std::pair{guest::kPlainStore, kDevice}}) {
    Call(routine, address, 5);
    EXPECT_EQ(LoadGuest<uint32_t>(base, address), 5);
  }
  EXPECT_EQ(device_word, 0x11223344);
  handler->UnregisterRange(kDevice);
}

TEST_F(TranslatedCode, ALongJumpRestoresTheContextAndTheHostControlRegister) {
  for (const auto& [value, returned] : {std::pair{-1, -1}, std::pair{0, 1}}) {
    ctx.r3.u64 = kData;
    ctx.r4.u64 = value;
    ctx.r31.u64 = 31;
    ctx.v5.f32[0] = 2;
    RunAt(guest::kJumpBack);
    EXPECT_EQ(ctx.r3.s64, returned);
    EXPECT_EQ(ctx.r1.u64, kStackTop);
    EXPECT_EQ(ctx.r31.u64, 31);
    EXPECT_EQ(ctx.v5.f32[0], 2);
    EXPECT_EQ(ctx.lr, guest::kJumpBack + 4);
    EXPECT_EQ(HostModes(), 0);
  }
  EXPECT_DEATH(Call(guest::kUnwind, kData + 4, 1), "");
}

TEST_F(TranslatedCode, CompiledCodeReachesTheLogTheDeviceAndTheJumpRoutines) {
  constexpr uint32_t kDevice = 0x7FC80000;
  qor::SetLogLevel(qor::LogLevel::kDebug);
  test::LogCapture log;
  auto* handler = qor::runtime::MMIOHandler::global_handler();
  uint32_t successor = 0;
  ASSERT_TRUE(handler->RegisterRange(
      kDevice, 4, &successor, [](void* word, uint32_t) { return *static_cast<uint32_t*>(word); },
      [](void* word, uint32_t, uint32_t value) { *static_cast<uint32_t*>(word) = value + 1; }));
  EXPECT_EQ(Call(guest::kCompiledCode, kDevice), 42);
  EXPECT_THAT(log.lines(), ElementsAre("(service trap) compiled"));
  handler->UnregisterRange(kDevice);
}

TEST_F(TranslatedCode, MillicodeKeepsRegistersInTheirSlots) {
  ctx.lr = 0x8233B908;
  ctx.r29.u64 = 0x0102030405060708;
  ctx.f30.f64 = 1.5;
  ctx.v126 = {.u32 = {4, 3, 2, 1}};
  RunAt(guest::kKeepsRegisters);
  EXPECT_EQ(ctx.lr, 0x8233B908);
  EXPECT_EQ(ctx.r11.s64, -16);
  EXPECT_EQ(ctx.r29.u64, 0x0102030405060708);
  EXPECT_EQ(ctx.f30.f64, 1.5);
  EXPECT_THAT(ctx.v126.u32, ElementsAre(4, 3, 2, 1));
  EXPECT_EQ(LoadGuest<uint32_t>(base, kStackTop - 8), 0x8233B908);
  EXPECT_EQ(LoadGuest<uint64_t>(base, kStackTop - 0x20), ctx.r29.u64);
  EXPECT_EQ(LoadGuest<double>(base, kStackTop - 0x30), 1.5);
  EXPECT_THAT((LoadGuest<std::array<uint32_t, 4>>(base, kStackTop - 0x50)),
              ElementsAre(1, 2, 3, 4));
}

TEST_F(TranslatedCode, ACallScopeHidesWhatItsRoutinesDid) {
  ctx.reserved = 7;
  {
    qor::ppc::GuestCallScope scope(ctx, base);
    const uint32_t block = scope.ReserveStack(20);
    EXPECT_LT(ctx.r1.u32, block);
    EXPECT_LT(block + 20, kStackTop);
    EXPECT_EQ(scope.Call(Function(guest::kAddTwo), 3), 5);
    ctx.fpscr.enableFlushMode();
    ctx.fpscr.storeFromGuest(1);
    ctx.reserved = 0;
    EXPECT_EQ(HostModes(), 0xE040);
  }
  EXPECT_EQ(ctx.r1.u64, kStackTop);
  EXPECT_EQ(ctx.r3.u64, 0);
  EXPECT_EQ(ctx.reserved, 7);
  EXPECT_EQ(HostModes(), 0);
}

TEST_F(TranslatedCode, GuestObjectsAreBigEndianAndNullStaysNull) {
  constexpr qor::ppc::GuestPointerField kNext{4};
  constexpr qor::ppc::GuestField<std::array<float, 2>> kPosition{8};
  const qor::ppc::GuestObject first(base, kData);
  first.Set(kNext, kData + 0x20);
  first.Follow(kNext).Set(kPosition, {1, -2});
  EXPECT_THAT(std::span(base + kData + 0x28, 8), ElementsAre(0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0));
  StoreGuest<uint32_t>(base, kNext.offset, kData);
  EXPECT_FALSE(first.Follow(kNext).Follow(kNext).Follow(kNext));
}

}  // namespace
