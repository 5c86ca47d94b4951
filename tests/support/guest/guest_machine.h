#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "qor/ppc/context.h"
#include "qor/ppc/guest_call.h"
#include "qor/ppc/image_info.h"

namespace test {

// A jump of translated code that leads to no label of its function and to no function. The guest
// cannot go on from it, so where the runtime ends the title the machine throws this, and a case
// that does not catch it fails with its text, which names the jump and its target.
class StrayJump : public std::runtime_error {
 public:
  StrayJump(uint32_t jump, uint32_t target);

  uint32_t jump;
  uint32_t target;
};

// Runs `run`, which is to end at a stray jump, and returns that jump; empty if it ends otherwise.
std::optional<StrayJump> CatchStrayJump(auto run) {
  try {
    run();
  } catch (const StrayJump& stray) {
    return stray;
  }
  return std::nullopt;
}

// Just enough around a library from vn_guest_program to run its routines: a guest address space
// that is writable throughout, the image, the function table and a context for the calling thread.
class GuestMachine {
 public:
  static constexpr uint32_t kStackTop = 0x70100000;
  // What an indirect call returns in r3 when its target has no entry in the function table.
  static constexpr uint32_t kUnresolved = 0xBADCA11;

  // `folder` is GUEST_FOLDER.
  GuestMachine(const qor::PPCImageInfo& image, const std::filesystem::path& folder);
  GuestMachine(const GuestMachine&) = delete;
  GuestMachine& operator=(const GuestMachine&) = delete;
  // Also puts the host's floating-point control register back.
  ~GuestMachine();

  // The function table's entry.
  PPCFunc* Function(uint32_t address) const;

  // Runs a routine on `ctx` as it is.
  void RunAt(uint32_t address) { Function(address)(ctx, base); }
  // Runs a routine with arguments, returns r3 and leaves `ctx` unchanged.
  uint32_t Call(uint32_t address, auto... arguments) {
    return qor::ppc::GuestCallScope(ctx, base).Call(Function(address), arguments...);
  }

  PPCContext ctx{};
  uint8_t* const base;

 private:
  const qor::PPCImageInfo image_;
  const uint32_t host_control_ = ctx.fpscr.getcsr();
};

}  // namespace test
