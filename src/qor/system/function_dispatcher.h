#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "qor/ppc/func.h"
#include "qor/ppc/image_info.h"
#include "qor/system/guest_stack.h"

namespace qor::runtime {

// Keeps the guest function table and calls guest routines for the host. Owned by the Runtime. The
// table is filled before guest code runs; the calls are for any thread.
class FunctionDispatcher final : public IModuleRegistrar {
 public:
  // For r3 and up; at most eight.
  using Arguments = std::initializer_list<uint32_t>;

  explicit FunctionDispatcher(memory::Memory& memory) : memory_(memory) {}

  // Allocates the table above the image and enters the image's mappings. False when the table's
  // place is taken or a mapping lies outside the code.
  bool InstallFunctionTable(const PPCImageInfo& image);
  // Ignores an address that the table does not cover.
  void SetFunction(uint32_t guest_address, PPCFunc* function) override;
  // Null when no function starts at the address.
  PPCFunc* GetFunction(uint32_t guest_address) const;

  // Runs a routine on the calling thread, with a fresh context and a guest stack of its own, and
  // returns r3. Empty, with the reason in the log, when it cannot be called.
  std::optional<uint32_t> Execute(uint32_t guest_address, Arguments arguments = {});
  // The same inside the global critical region: an interrupt waits while guest code has them off.
  std::optional<uint32_t> ExecuteInterrupt(uint32_t guest_address, Arguments arguments = {});
  // Runs a function on the given stack. The thread's floating-point control is kept.
  uint32_t Run(PPCFunc* function, const GuestStack& stack, Arguments arguments);

 private:
  PPCFunc** TableEntry(uint32_t guest_address) const;
  std::unique_ptr<GuestStack> BorrowStack();

  memory::Memory& memory_;
  std::optional<PPCImageInfo> image_;

  std::mutex stacks_mutex_;
  std::vector<std::unique_ptr<GuestStack>> idle_stacks_;
};

}  // namespace qor::runtime
