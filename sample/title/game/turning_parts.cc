#include "sample/title/game/turning_parts.h"

namespace sample {

// Records as the host reads them. A part's data lies on the heap, apart from the part.
struct TurningData {
  Gap<0, 0x14> gap_1;
  // In degrees.
  float lower_limit = 0;
  float upper_limit = 0;
  Gap<0x1C, 0x20> gap_2;
  // How many ticks the part takes to reach its full speed.
  float ramp_ticks = 0;
  float degrees_per_second = 0;
  Gap<0x28, 0x2C> gap_3;
  uint8_t is_limited = 0;
  Gap<0x2D, 0x34> gap_4;
  Concept driven_by = kYaw;
  Gap<0x38, 0x44> gap_5;
  uint8_t is_linear = 0;  // Else the stick's travel is squared.
};
static_assert(offsetof(TurningData, driven_by) == 0x34);

struct TurningPart {
  float degrees = 0;
  float speed = 0;  // Degrees a second.
  Gap<0x8, 0x18> gap;
  TurningData* data = nullptr;
};

extern "C" void TurnPart(TurningPart* part, const Concepts* concepts);

namespace {

TurningPart yaw_part;
TurningPart pitch_part;

TurningData* MakeData(const TurningData& data) {
  // Large pages come from the first 128 MiB, in a view that the host takes for the heap.
  auto* place = static_cast<TurningData*>(MmAllocatePhysicalMemoryEx(
      0x10000, sizeof data, kernel::Protection::kReadWrite, 0, (128 << 20) - 1, 0));
  *place = data;
  return place;
}

TurningData FreeYaw() {
  TurningData data;
  data.ramp_ticks = 6;
  data.degrees_per_second = 100;
  data.driven_by = kYaw;
  return data;
}

TurningData LimitedPitch() {
  TurningData data;
  data.lower_limit = -25;
  data.upper_limit = 60;
  data.ramp_ticks = 6;
  data.degrees_per_second = 100;
  data.is_limited = 1;
  data.driven_by = kPitch;
  data.is_linear = 1;
  return data;
}

float Travel(const TurningData& data, float stick) {
  return data.is_linear ? stick : stick * Abs(stick);
}

}  // namespace

ROUTINE_AT(0x822ADE38, void, TurnPart)(TurningPart* part, const Concepts* concepts) {
  const TurningData& data = *part->data;
  const float goal = Travel(data, concepts->analog[data.driven_by]) * data.degrees_per_second;
  part->speed += (goal - part->speed) / Max(data.ramp_ticks, 1.0f);
  part->degrees += part->speed * concepts->tick_length;
  if (data.is_limited) {
    part->degrees = Clamp(part->degrees, data.lower_limit, data.upper_limit);
  } else {
    part->degrees -= 360 * Floor(part->degrees / 360 + 0.5f);
  }
}

void ResetGun() {
  if (yaw_part.data == nullptr) {
    yaw_part.data = MakeData(FreeYaw());
    pitch_part.data = MakeData(LimitedPitch());
  }
  yaw_part.degrees = yaw_part.speed = pitch_part.degrees = pitch_part.speed = 0;
}

void TurnGun(const Concepts& concepts) {
  TurnPart(&yaw_part, &concepts);
  TurnPart(&pitch_part, &concepts);
}

float GunYaw() { return Radians(yaw_part.degrees); }
float GunPitch() { return Radians(pitch_part.degrees); }

}  // namespace sample
