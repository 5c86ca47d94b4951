/*
 * Exercises kernel services that need no fixture beyond KernelTest: virtual, heap and physical
 * memory, the swap command, notifications, the user's profile and achievements. The tests call the
 * exports as the guest would and check the results in guest memory, or in the host's kernel state
 * for achievements.
 */
#include <gmock/gmock.h>

#include "tests/qor/kernel/kernel_fixture.h"
#include "tests/support/scoped_state.h"

namespace qor::kernel {
namespace {

TEST_F(KernelTest, VirtualMemoryIsAllocatedProtectedAndFreed) {
  const auto address = guest_.New<Be<uint32_t>>();
  ASSERT_EQ(
      Nt(__imp__NtAllocateVirtualMemory, address, 1, kAllocateLargePages, Protection::kNoAccess),
      Status::kSuccess);
  // One byte was asked for, but a large page spans 64 KB, so its last byte is at offset 0xFFFF.
  const Ptr<char> last_byte(Value(address) + 0xFFFF);
  EXPECT_FALSE(Load(last_byte));
  EXPECT_EQ(Nt(__imp__NtProtectVirtualMemory, Value(address), 1, Protection::kReadWrite),
            Status::kSuccess);
  EXPECT_TRUE(Store(last_byte, 'x'));
  // address still holds the earlier result, which makes this a request for that same place, and it
  // is taken. The failure must leave the value alone, as the free below uses it.
  EXPECT_EQ(Nt(__imp__NtAllocateVirtualMemory, address, 1, 0, Protection::kReadWrite),
            Status::kNoMemory);
  EXPECT_EQ(Nt(__imp__NtFreeVirtualMemory, Value(address)), Status::kSuccess);
  EXPECT_FALSE(Load(last_byte));
  EXPECT_EQ(Nt(__imp__NtAllocateVirtualMemory, address, 1, 0, Protection::kReadWrite),
            Status::kSuccess);
  // The 'x' stored before the free is gone: memory comes back zeroed.
  EXPECT_EQ(Load(last_byte), '\0');

  const uint32_t block = guest_.Call(__imp__RtlAllocateHeap, 100);
  EXPECT_TRUE(Store(Ptr<char>(block + 99), 'x'));
  EXPECT_EQ(Nt(__imp__RtlFreeHeap, block), Status::kSuccess);
  EXPECT_EQ(Nt(__imp__RtlFreeHeap, block), Status::kInvalidParameter);
}

TEST_F(KernelTest, PhysicalMemoryLiesWhereItWasAskedFor) {
  const auto allocate = [&](uint32_t page_size, uint32_t lowest) {
    return guest_.Call(__imp__MmAllocatePhysicalMemoryEx, page_size, 0x1000, Protection::kReadWrite,
                       lowest, 0x07FFFFFF, 0);
  };
  // The highest page below the limit is physical 0x07FFF000. The view at 0xE0000000 begins at
  // physical 0x1000, so the guest address is 0x1000 lower: 0xE7FFE000.
  EXPECT_EQ(allocate(0x1000, 0), 0xE7FFE000u);
  EXPECT_EQ(guest_.Call(__imp__MmGetPhysicalAddress, 0xE7FFE004), 0x07FFF004u);
  // These bounds leave room for a single 64 KB page, and the 4 KB page taken above lies inside it.
  // Once that is freed, the same request succeeds.
  EXPECT_EQ(allocate(0x10000, 0x07FF0000), 0u);
  EXPECT_EQ(allocate(0x2000, 0), 0u);
  EXPECT_EQ(Nt(__imp__MmFreePhysicalMemory, 0xE7FFE000), Status::kSuccess);
  EXPECT_EQ(allocate(0x10000, 0x07FF0000), 0xA7FF0000u);
}

TEST_F(KernelTest, PresentingWritesTheFetchConstantAndTheSwap) {
  const auto fetch = guest_.New(std::array<Be<uint32_t>, 6>{1, 2, 3, 4, 5, 6});
  const auto commands = guest_.New<std::array<Be<uint32_t>, 12>>();
  guest_.Call(__imp__VdSwap, commands, fetch, 0x1F000000, 1280, 720);
  const auto words = Load(commands).value();
  // The six fetch words follow the first header word unchanged; the address and the two sizes
  // follow the second.
  EXPECT_THAT(
      std::vector<uint32_t>(words.begin(), words.end()),
      testing::ElementsAre(0x00054800, 1, 2, 3, 4, 5, 6, 0xC0027A00, 0x1F000000, 1280, 720, 0));
}

TEST_F(KernelTest, AListenerHearsOfTheSignInOnce) {
  const Handle listener = guest_.Call(__imp__XamNotifyCreateListener, kNotifySystem);
  const auto id = guest_.New<Be<uint32_t>>();
  // Asking for another notification finds nothing and must not use up the one that waits.
  EXPECT_EQ(guest_.Call(__imp__XNotifyGetNext, listener, kNotificationConnectionChanged, id, 0),
            0u);
  EXPECT_EQ(guest_.Call(__imp__XNotifyGetNext, listener, 0, id, 0), 1u);
  EXPECT_EQ(Value(id), kNotificationSigninChanged);
  EXPECT_EQ(guest_.Call(__imp__XNotifyGetNext, listener, 0, id, 0), 0u);
}

TEST_F(KernelTest, ThePlayerHasANameAndALanguage) {
  const uint32_t name = guest_.NewText("......").address();
  EXPECT_EQ(guest_.Call<Result>(__imp__XamUserGetName, 1, name, 4), Result::kNoSuchUser);
  EXPECT_EQ(guest_.Call<Result>(__imp__XamUserGetName, 0, name, 4), Result::kSuccess);
  // Room for four characters means three and a terminator. The fifth byte must keep its dot, and
  // the explicit length keeps the string from ending at the null.
  EXPECT_EQ(TextAt(name, 5), std::string("Pla\0.", 5));
  test::ScopedFlag italian("user_language", "6");
  EXPECT_EQ(guest_.Call(__imp__XGetLanguage), 6u);
}

TEST_F(KernelTest, TheTitlesAchievementsReachTheHost) {
  const auto list = guest_.New(std::array{
      Achievement{9, 20, guest_.NewText("Landfall"), guest_.NewText("Reach the island")},
      Achievement{2, 5, guest_.NewText("Ace"), guest_.NewText("Fly"), guest_.NewText("Secret")}});
  ASSERT_EQ(guest_.Call<Result>(__imp__XamRegisterAchievements, list, 2), Result::kSuccess);
  EXPECT_EQ(guest_.Call<Result>(__imp__XamRegisterAchievements, kWildAddress, 1),
            Result::kInvalidParameter);
  EXPECT_EQ(guest_.Call<Result>(__imp__XamUnlockAchievement, 2), Result::kSuccess);
  EXPECT_EQ(guest_.Call<Result>(__imp__XamUnlockAchievement, 3), Result::kNotFound);

  const system::AchievementManager& achievements = system::kernel_state()->achievements();
  // The order of registration is kept, a missing third text becomes empty, and the rejected
  // registration has changed nothing.
  EXPECT_THAT(achievements.ListAchievements(),
              testing::ElementsAre(testing::FieldsAre(9, "Landfall", "Reach the island", "", 20),
                                   testing::FieldsAre(2, "Ace", "Fly", "Secret", 5)));
  EXPECT_TRUE(achievements.IsUnlocked(2));
}

}  // namespace
}  // namespace qor::kernel
