#pragma once

#include <cstdint>
#include <span>

#include "qor/kernel/guest_access.h"
#include "qor/kernel/marshal.h"
#include "qor/memory/memory.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"

namespace test {

// A runtime that is set up without an executable. Host functions stand in for guest routines.
class TestRuntime : public qor::Runtime {
 public:
  explicit TestRuntime(qor::RuntimeConfig config = {}, qor::PathConfig paths = {});

  // The guest address under which the function can be called.
  uint32_t AddRoutine(PPCFunc* function);

  // Copies into guest memory.
  uint32_t NewBytes(std::span<const uint8_t> bytes);
  template <typename T>
  qor::kernel::Ptr<T> New(const T& value = {}) {
    return qor::kernel::Ptr<T>(NewBytes({reinterpret_cast<const uint8_t*>(&value), sizeof value}));
  }
  // With a terminating zero.
  qor::kernel::Ptr<const char> NewText(std::string_view text);

  // Calls a kernel export, or any function of that shape, as guest code does, and returns r3.
  template <typename Result = uint32_t, typename... Arguments>
  Result Call(PPCFunc* function, Arguments... arguments) {
    PPCContext ctx{};
    ctx.fpscr.loadFromHost();
    ctx.r1.u64 = stack_top_;
    return static_cast<Result>(qor::ppc::GuestCallScope(ctx, memory()->virtual_membase())
                                   .Call(function, qor::kernel::ToRegister(arguments)...));
  }

 private:
  uint32_t next_routine_;
  // A guest stack for Call.
  uint32_t stack_top_;
};

}  // namespace test
