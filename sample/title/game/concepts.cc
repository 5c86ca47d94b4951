/*
 * Turns the state of the pad into concepts such as throttle or fire, according to the player's
 * seat. MapLocalPad picks the seat's controls, wraps them with the pad in a Mapper and calls
 * MapPlayerInput, which reaches MapInput by way of MapLocalInput. MapInput finds the binding of
 * each concept, and ValueOf reads the pad for it. The result stays in one static Concepts, whose
 * previous bits show what has just been pressed.
 */
#include "sample/title/game/concepts.h"

#include <initializer_list>

#include "sample/title/game/timing.h"

namespace sample {

// A new input needs a case in ValueOf, or it reads as 0.
enum class Input : uint32_t {
  kY = 4,
  kA = 5,
  kX = 6,
  kB = 7,
  kLeftTrigger = 12,
  kRightTrigger = 14,
  kRightShoulder = 15,
  kLeftStick = 16,
  kLeftX = 18,
  kLeftY = 19,
  kRightX = 22,
  kRightY = 23,
};

struct Binding {
  const char* name;
  Input input;
};

// `end` is one past the last binding, and equal pointers mean that the concept is unbound.
struct alignas(16) BindingList {
  const Binding* begin = nullptr;
  const Binding* end = nullptr;
};

// A list for each concept.
struct Mapping {
  uint32_t reserved;
  const BindingList* begin;
  const BindingList* end;
};

struct Mapper {
  Gap<0, 0xC> gap;
  const Mapping* mapping;
  Pad pad;
};

// What the player steers.
struct Controllable {
  uint32_t type;
  Gap<0x4, 0x100> gap;
  uint32_t scheme;
};

extern "C" void MapInput(const Mapper* mapper, Concepts* concepts);
// By the PowerPC convention the controllable arrives in r5 and the player in r6, which the moves
// below copy to r29 and r31. The mapper and the concepts stay in r3 and r4, where MapInput expects
// them.
extern "C" void MapPlayerInput(const Mapper*, Concepts*, const Controllable*, const Player*);

CALL_RETURNING_TO(0x822644B0, MapLocalInput, MapInput);
// r23 is the type of input, and r27 whether the vertical is flipped.
CALL_AFTER_MOVES(MapPlayerInput, "mr 29, 5; mr 31, 6; li 23, 0; li 27, 0", MapLocalInput);

// A slot of the mapper's virtual table.
DATA_AT(0x8200E4AC) auto* map_input_method = MapInput;

namespace {

// By concept; a seat binds some of them.
constexpr Binding kBindings[kConceptCount] = {
    {"Throttle", Input::kLeftY},   {"Sideways", Input::kLeftX},
    {"Zoom", Input::kLeftTrigger}, {},
    {"LookYaw", Input::kRightX},   {"Pitch", Input::kRightY},
    {"Yaw", Input::kRightX},       {"Fire", Input::kRightTrigger},
    {"EnterOrLeave", Input::kB},   {"ChangeSeat", Input::kY},
    {"Jump", Input::kA},           {"Sprint", Input::kLeftStick},
    {"Reload", Input::kX},         {"SwitchWeapon", Input::kRightShoulder},
};

struct SeatControls {
  template <typename... Bound>
  constexpr SeatControls(uint32_t type, uint32_t scheme, Bound... bound)
      : controllable{type, {}, scheme} {
    for (const Concept each : {kEnterOrLeave, kChangeSeat, bound...}) {
      lists[each] = {&kBindings[each], &kBindings[each] + 1};
    }
  }

  Controllable controllable;
  BindingList lists[kConceptCount];
  // Points into this very object, so a copy would still refer to the lists of the original.
  Mapping mapping{0, lists, lists + kConceptCount};
};

// In the order of Seat.
constinit const SeatControls kSeats[] = {
    {0x82010000, 0, kThrottle, kSideways, kZoom, kLookYaw, kPitch, kFire, kJump, kSprint, kReload,
     kSwitchWeapon},
    {0x82010100, 2, kThrottle, kSideways, kLookYaw, kPitch},
    {0x82010100, 1, kPitch, kYaw, kFire},
    {0x82010200, 3, kThrottle, kSideways, kPitch, kYaw, kFire},
    {0x82010200, 3, kPitch, kYaw, kFire},
};

float ValueOf(Input input, const Pad& pad) {
  const auto button = [&](uint16_t bit) { return pad.buttons & bit ? 1.0f : 0.0f; };
  // clang-format off
  switch (input) {
    case Input::kY: return button(kButtonY);
    case Input::kA: return button(kButtonA);
    case Input::kX: return button(kButtonX);
    case Input::kB: return button(kButtonB);
    case Input::kLeftStick: return button(kButtonLeftStick);
    case Input::kRightShoulder: return button(kButtonRightShoulder);
    case Input::kLeftTrigger: return pad.left_trigger;
    case Input::kRightTrigger: return pad.right_trigger;
    case Input::kLeftX: return pad.left_x;
    case Input::kLeftY: return pad.left_y;
    case Input::kRightX: return pad.right_x;
    case Input::kRightY: return pad.right_y;
  }
  // clang-format on
  return 0;
}

}  // namespace

ROUTINE_AT(0x822BDB90, void, MapInput)(const Mapper* mapper, Concepts* concepts) {
  uint32_t bits = 0;
  for (uint32_t each = 0; each < kConceptCount; ++each) {
    const BindingList& list = mapper->mapping->begin[each];
    const bool is_bound = list.begin != list.end;
    const float value = is_bound ? ValueOf(list.begin->input, mapper->pad) : 0;
    const bool is_analog = each <= kFire;
    // Written for unbound concepts too, so that no value is left over from another seat.
    if (is_analog) concepts->analog[each] = value;
    // On foot with nothing pressed, the bound analog concepts 0, 1, 2, 4, 5 and 7 give 0xB7;
    // holding A for the jump adds bit 10 and makes it 0x4B7.
    if (is_analog ? is_bound : value != 0) bits |= 1 << each;
  }
  // WentDown compares these two, so a second call in the same tick would hide a new press.
  concepts->bits_before = concepts->bits;
  concepts->bits = bits;
}

const Concepts& MapLocalPad(const Pad& pad, Seat seat) {
  // Static because the bits must last until the next tick. The caller's reference sees each later
  // call overwrite it.
  static Concepts concepts;
  concepts.tick_length = TickLength();
  concepts.entry = static_cast<uint32_t>(seat);
  const SeatControls& controls = kSeats[concepts.entry];
  const Mapper mapper{{}, &controls.mapping, pad};
  MapPlayerInput(&mapper, &concepts, &controls.controllable, &LocalPlayer());
  return concepts;
}

}  // namespace sample
