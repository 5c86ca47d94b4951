/*
 * Runs translated guest routines for the host and answers the guest's indirect calls and jumps
 * that find no function. InstallFunctionTable has to succeed first, since lookups yield null
 * without an image and Execute then returns nothing. A call looks up its host function in the
 * table in guest memory, borrows a stack, runs on a fresh context and hands the stack back for
 * reuse. The mutex guards just the list of idle stacks and is not held while a routine runs, so
 * calls can overlap or nest, each on its own stack.
 */
#include "qor/system/function_dispatcher.h"

#include <atomic>
#include <cassert>

#include "qor/logging/log.h"
#include "qor/memory/global_critical_region.h"
#include "qor/memory/memory.h"
#include "qor/ppc/guest_call.h"
#include "qor/system/guest_thread.h"
#include "qor/system/kernel_state.h"

namespace qor::runtime {
namespace {

// Every exception masked, rounding to nearest, no flushing.
constexpr uint32_t kInitialFloatControl = 0x1F80;

void MissingFunction(PPCContext& ctx, uint8_t*) {
  // A guest that makes such a call usually makes it every frame.
  constexpr uint64_t kMaxReports = 32;
  // One count for all targets and threads, so a frequent missing call can use up the reports of
  // the others.
  static std::atomic<uint64_t> calls;
  if (calls++ < kMaxReports) {
    QOR_CPU_LOG_ERROR("No translated function at {:08X}, called from {:08X}",
                      ctx.last_indirect_target, ctx.lr);
  }
  // The caller reads its result from r3 and so sees 0 instead of a leftover argument.
  ctx.r3.u64 = 0;
}

}  // namespace

// The table holds every translated function, so a target that it lacks has none.
PPCFunc* ResolveIndirectFunction(uint32_t) { return MissingFunction; }

// A jump has no caller to return to, so the title ends and its owner says why.
PPCFunc* ResolveIndirectJump(uint32_t jump_address, uint32_t target) {
  std::string reason = fmt::format(
      "The guest's jump at {:08X} to {:08X} leads to no label of its function and to no function",
      jump_address, target);
  QOR_CPU_LOG_ERROR("{}", reason);
  if (system::KernelState* kernel = system::kernel_state()) {
    kernel->TerminateTitleForFault(reason);
  }
  system::GuestThread::ExitIfTerminated();
  // Not on a guest thread of a running title, where nothing else can stop the code.
  FatalError(reason);
}

bool FunctionDispatcher::InstallFunctionTable(const PPCImageInfo& image) {
  memory::Heap* heap = memory_.LookupHeap(memory::kImageArea.base);
  if (!heap->AllocFixed(image.FunctionTableAddress(), image.FunctionTableSize())) return false;
  // Has to be set before the loop, because TableEntry answers null without an image and
  // SetFunction would drop each entry silently.
  image_ = image;
  for (const PPCFuncMapping* mapping = image.func_mappings; mapping && mapping->host; ++mapping) {
    // The subtraction is unsigned, so an address below the code base wraps to a huge offset and is
    // refused as well.
    if (mapping->guest - image.code_base >= image.FunctionTableRange()) return false;
    SetFunction(static_cast<uint32_t>(mapping->guest), mapping->host);
  }
  return true;
}

void FunctionDispatcher::SetFunction(uint32_t guest_address, PPCFunc* function) {
  if (PPCFunc** entry = TableEntry(guest_address)) *entry = function;
}

// Null means either an address outside the table or an entry without a function.
PPCFunc* FunctionDispatcher::GetFunction(uint32_t guest_address) const {
  PPCFunc** entry = TableEntry(guest_address);
  return entry ? *entry : nullptr;
}

// With a code base of 0x82000000, address 0x82000008 has its entry 16 bytes into the table, as
// each 4-byte instruction takes an 8-byte pointer. Address 0x81FFFFFC wraps to offset 0xFFFFFFFC
// and gives null.
PPCFunc** FunctionDispatcher::TableEntry(uint32_t guest_address) const {
  if (!image_ || guest_address - image_->code_base >= image_->FunctionTableRange()) return nullptr;
  return memory_.TranslateVirtual<PPCFunc*>(image_->FunctionTableEntry(guest_address));
}

std::optional<uint32_t> FunctionDispatcher::Execute(uint32_t guest_address, Arguments arguments) {
  PPCFunc* function = GetFunction(guest_address);
  auto stack = function ? BorrowStack() : nullptr;
  if (!stack) {
    QOR_CPU_LOG_ERROR("The guest routine at {:08X} cannot be called: {}", guest_address,
                      function ? "there is no room for a stack" : "it has no translation");
    return std::nullopt;
  }
  const uint32_t result = Run(function, *stack, arguments);
  // Idle stacks are kept, so their number grows to the most calls that were ever active at once.
  std::lock_guard lock(stacks_mutex_);
  idle_stacks_.push_back(std::move(stack));
  return result;
}

std::optional<uint32_t> FunctionDispatcher::ExecuteInterrupt(uint32_t guest_address,
                                                             Arguments arguments) {
  // Held until the routine has returned, not just while it is looked up.
  const auto lock = thread::global_critical_region::Acquire();
  return Execute(guest_address, arguments);
}

uint32_t FunctionDispatcher::Run(PPCFunc* function, const GuestStack& stack, Arguments arguments) {
  assert(arguments.size() <= std::size(ppc::kArgumentRegisters));
  PPCContext ctx{};
  ctx.r1.u64 = stack.stack_pointer();
  ctx.r13.u64 = stack.thread_block();
  auto next_register = std::begin(ppc::kArgumentRegisters);
  // Writing the full 64 bits leaves the upper half of each register zero.
  for (const uint32_t argument : arguments) (ctx.**next_register++).u64 = argument;

  // The routine may change the float control, so the caller's value is saved here and put back
  // afterwards; host code would otherwise go on with the guest's rounding.
  const uint32_t host_float_control = ctx.fpscr.getcsr();
  ctx.fpscr.setcsr(kInitialFloatControl);
  ctx.fpscr.loadFromHost();
  function(ctx, memory_.virtual_membase());
  ctx.fpscr.setcsr(host_float_control);
  return ctx.r3.u32;
}

std::unique_ptr<GuestStack> FunctionDispatcher::BorrowStack() {
  std::lock_guard lock(stacks_mutex_);
  // A new stack is made only when none is idle; a null result makes Execute give up.
  if (idle_stacks_.empty()) return GuestStack::Create(memory_);
  auto stack = std::move(idle_stacks_.back());
  idle_stacks_.pop_back();
  return stack;
}

}  // namespace qor::runtime
