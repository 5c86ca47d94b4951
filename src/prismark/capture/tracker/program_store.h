#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>

#include "prismark/capture/tracker/packet_scan.h"
#include "prismark/profile/call.h"
#include "prismark/profile/guest_program.h"

namespace prismark {

// One copy of each shader that the game has loaded. None is changed or freed while the store lives,
// so other threads may be handed plain pointers.
class ProgramStore {
 public:
  const GuestProgram* Intern(const ShaderLoad& load, std::span<const uint8_t> microcode, Call call);

 private:
  std::deque<GuestProgram> programs_;
  std::unordered_map<uint64_t, const GuestProgram*> by_hash_;
  // By the hash's low byte.
  std::array<const GuestProgram*, 256> recent_{};
};

}  // namespace prismark
