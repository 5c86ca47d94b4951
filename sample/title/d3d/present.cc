// The device's start, and the end of each frame.

#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {
namespace {

uint32_t last_frame_fence = 0;
uint32_t last_frame_blank = 0;

}  // namespace

Device* CreateDevice() {
  auto* device = static_cast<Device*>(kernel::RtlAllocateHeap(sizeof(Device)));
  device->present_interval = 1;
  StartRing(device);
  SetDefaultState(device);
  CreateShaders();
  return device;
}

void SetGammaRamp(Device* device, uint32_t (*level)(uint32_t)) {
  constexpr uint32_t kEntries = 256;
  Reserve(device);
  // The index is set once; the header's last argument then sends all 256 entries to the one data
  // register.
  WriteRegisters(device, regno::GAMMA_RAMP_INDEX, 0);
  Write(device, pm4::MakeType0Header(regno::GAMMA_RAMP_TABLE_DATA, kEntries, true));
  // The multiplier repeats a 10-bit level in three fields, so 1023 becomes 0x3FFFFFFF. A level
  // above 1023 would spill into the next field.
  for (uint32_t i = 0; i < kEntries; ++i) Write(device, level(i) * (1 | 1 << 10 | 1 << 20));
}

ROUTINE_AT(0x82160310, void, Swap)(Device* device, const Texture* front_buffer, const void*) {
  uint32_t fetch[xenos::kTextureFetchConstantWords];
  GetPhysicalFetch(*front_buffer, fetch);
  Reserve(device);
  // `last_word` is the last word already written, so the swap's packets begin one further on.
  kernel::VdSwap(device->last_word + 1, fetch, PhysicalAddress(front_buffer->texels()),
                 front_buffer->width(), front_buffer->height());
  device->last_word += pm4::kPresentWords;
  // The swap's packets overwrite the first fetch constant.
  device->fetch_constants_dirty |= 0x80000000u;
  KickSegment(device);
}

ROUTINE_AT(0x82160850, void, Present)(Device* device, const Texture* front_buffer) {
  Swap(device, front_buffer, nullptr);
  // This waits for the previous frame's fence, not for the swap just made, so the CPU can run one
  // frame ahead of the GPU.
  WaitForFence(device, last_frame_fence);
  // Swap has just kicked its segment, so the fence before the next one is this frame's.
  last_frame_fence = NextFence() - 1;
  last_frame_blank = WaitForVerticalBlank(last_frame_blank + device->present_interval);
}

}  // namespace sample::d3d
