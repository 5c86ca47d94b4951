/*
 * Sets up a runtime around an image with a single function, through which the guest's interrupts
 * reach a C++ handler. OnInterrupt stores the handler in a variable shared by the whole program
 * and registers the function's guest address; when called, the function passes on r3 and r4.
 */
#include "tests/support/gpu/gpu_machine.h"

#include "qor/logging/log.h"
#include "qor/ppc/context.h"

namespace test {
namespace {

constexpr uint32_t kImageBase = 0x82000000;
constexpr uint32_t kImageSize = 0x10000;

GpuMachine::InterruptHandler interrupt_handler;

void InterruptRoutine(PPCContext& ctx, uint8_t*) { interrupt_handler(ctx.r3.u32, ctx.r4.u32); }

// The table is passed without a length, so the empty entry marks its end.
constexpr PPCFuncMapping kFunctions[] = {{kImageBase, InterruptRoutine}, {}};
constexpr qor::PPCImageInfo kImage{.code_base = kImageBase,
                                   .code_size = kImageSize,
                                   .image_base = kImageBase,
                                   .image_size = kImageSize,
                                   .func_mappings = kFunctions};

}  // namespace

GpuMachine::GpuMachine(std::unique_ptr<qor::system::IGraphicsSystem> graphics)
    : runtime_({}, kImage) {
  if (!runtime_.Setup({.graphics = std::move(graphics)})) qor::FatalError(runtime_.error());
}

void GpuMachine::OnInterrupt(InterruptHandler handler, uint32_t user_data) {
  // Stored before the callback is registered, because an interrupt may come at once and calling an
  // empty std::function throws.
  interrupt_handler = std::move(handler);
  graphics().SetInterruptCallback(kImageBase, user_data);
}

}  // namespace test
