// The line that a dump gives to one Direct3D call.
#pragma once

#include <cstdint>
#include <string>

#include "prismark/capture/call_context.h"
#include "prismark/profile/call.h"
#include "prismark/profile/profile.h"

namespace prismark::trace {

struct Guest {
  const uint8_t* base;
  const Profile& profile;
};

// What the call's own body would destroy.
struct EnteredCall {
  Call call;
  CallContext context;
  // 0 for a call that is not made on the device, or that was entered outside a dump.
  uint32_t write_position = 0;
  // Only for draws entered during a dump.
  std::string device_state;
  bool other_thread = false;
};

EnteredCall DescribeEntry(Call call, const CallContext& context, bool other_thread,
                          const Guest& guest);
std::string CallText(const EnteredCall& entered, uint32_t result, const Guest& guest);

}  // namespace prismark::trace
