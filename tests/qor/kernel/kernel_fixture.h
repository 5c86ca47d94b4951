/*
 * Gives kernel tests a running guest with its own temporary game folder, and helpers that call
 * kernel exports and read back guest memory.
 */
#pragma once

#include <gtest/gtest.h>

#include "qor/kernel/entry_points.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/temp_dir.h"

namespace qor::kernel {

// An address that the guest never allocates.
inline constexpr uint32_t kWildAddress = 0x20000000;

// Calls the kernel through the entry points that translated code uses.
class KernelTest : public testing::Test {
 protected:
  template <typename... Arguments>
  Status Nt(PPCFunc* function, Arguments... arguments) {
    return guest_.Call<Status>(function, arguments...);
  }

  template <typename T>
  static T Value(Ptr<Be<T>> pointer) {
    return Load(pointer).value();
  }

  std::string TextAt(uint32_t address, size_t size) const {
    return {guest_.memory()->TranslateVirtual<char>(address), size};
  }

  // Overwrites handle_, so a handle left there by an earlier call must be copied first.
  Handle NewEvent(EventReset reset, bool signalled = false) {
    EXPECT_EQ(Nt(__imp__NtCreateEvent, handle_, reset, signalled), Status::kSuccess);
    return Value(handle_);
  }

  bool Await(Handle object, uint32_t milliseconds = 60'000) {
    return Nt(__imp__NtWaitForSingleObject, object, milliseconds) == Status::kSuccess;
  }

  // The order matters: the runtime needs the folder's path and handle_ needs the runtime.
  // Destruction runs the other way, so the runtime ends before its folder goes.
  test::TempDir folder_;
  test::TestRuntime guest_{{}, {.game_data_root = folder_ / "game"}};
  Ptr<Be<Handle>> handle_ = guest_.New<Be<Handle>>();
};

}  // namespace qor::kernel
