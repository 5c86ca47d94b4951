/*
 * Reports a fixed 1280 by 720 display and passes the guest's ring buffer and interrupt setup on to
 * the graphics system. VdSwap presents nothing itself: it writes present packets into the guest's
 * command memory and then notes that a swap was issued. Without a graphics system the setup calls
 * do nothing, while VdSwap still writes its packets.
 */
#include <array>

#include "qor/graphics/guest/packets.h"
#include "qor/kernel/abi/exports.h"
#include "qor/kernel/guest_access.h"
#include "qor/kernel/video_mode.h"
#include "qor/logging/log.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"

namespace qor::kernel {
namespace {

constexpr X_VIDEO_MODE kVideoMode{.display_width = 1280,
                                  .display_height = 720,
                                  .is_widescreen = 1,
                                  .refresh_rate = graphics::kVerticalBlankRateHz};

// Can be null, so callers test the result before using it.
system::IGraphicsSystem* Graphics() { return system::kernel_state()->runtime()->graphics_system(); }

}  // namespace

// Writes through a host pointer, which must be valid; the overload in exports takes a guest
// address and goes through Store.
void VdQueryVideoMode(X_VIDEO_MODE* mode) { *mode = kVideoMode; }

namespace exports {

void VdQueryVideoMode(Ptr<X_VIDEO_MODE> mode) { Store(mode, kVideoMode); }

void VdInitializeRingBuffer(uint32_t address, uint32_t size_log2) {
  if (auto* gpu = Graphics()) gpu->InitializeRingBuffer(address, size_log2);
}

void VdEnableRingBufferRPtrWriteBack(uint32_t address) {
  if (auto* gpu = Graphics()) gpu->EnableReadPointerWriteBack(address);
}

void VdSetGraphicsInterruptCallback(Ptr<InterruptRoutine> routine, Ptr<void> argument) {
  if (auto* gpu = Graphics()) gpu->SetInterruptCallback(routine.address(), argument.address());
}

void VdSwap(Ptr<Be<uint32_t>> commands, Ptr<const Be<uint32_t>> fetch_constant,
            uint32_t front_buffer, uint32_t width, uint32_t height) {
  std::array<uint32_t, graphics::xenos::kTextureFetchConstantWords> fetch{};
  std::array<uint32_t, graphics::pm4::kPresentWords> packets;
  const bool loaded = LoadBytes(fetch_constant.address(), fetch.data(), sizeof fetch);
  // The constant is swapped from guest to host order for MakePresentPackets, and the finished
  // packets are swapped back below.
  memory::copy_and_swap_32_aligned(fetch.data(), fetch.data(), fetch.size());
  graphics::pm4::MakePresentPackets(fetch.data(), front_buffer, width, height, packets.data());
  memory::copy_and_swap_32_aligned(packets.data(), packets.data(), packets.size());
  // After a failed load the short circuit skips the store, so packets built from an incomplete
  // constant do not reach the guest's commands.
  if (!loaded || !StoreBytes(commands.address(), packets.data(), sizeof packets)) {
    QOR_LOG_ERROR("VdSwap was given an invalid address: commands {:08X}, fetch constant {:08X}",
                  commands.address(), fetch_constant.address());
    return;
  }
  if (auto* gpu = Graphics()) gpu->NoteSwapIssued();
}

}  // namespace exports
}  // namespace qor::kernel
