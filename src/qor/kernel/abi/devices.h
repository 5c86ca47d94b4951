// Records and constants of the pad, audio and video calls.
#pragma once

#include "qor/input/gamepad_state.h"
#include "qor/kernel/abi/types.h"

namespace qor::kernel {

struct Gamepad {
  Be<uint16_t> buttons;  // Bits of input::GamepadButton.
  uint8_t left_trigger;
  uint8_t right_trigger;
  // Positive is right and up.
  Be<int16_t> left_x;
  Be<int16_t> left_y;
  Be<int16_t> right_x;
  Be<int16_t> right_y;
};
static_assert(sizeof(Gamepad) == 12);

struct InputState {
  Be<uint32_t> packet_number;  // Changes whenever the pad does.
  Gamepad gamepad;
};
static_assert(sizeof(InputState) == 16);

struct Vibration {
  Be<uint16_t> left_motor;
  Be<uint16_t> right_motor;
};
static_assert(sizeof(Vibration) == 4);

inline constexpr uint32_t kAudioSampleRate = 48000;
inline constexpr uint32_t kAudioChannels = 2;
inline constexpr uint32_t kAudioFrameLength = 256;

// Left and right alternate; full scale is -1 to 1.
struct AudioFrame {
  Be<float> samples[kAudioFrameLength * kAudioChannels];
};

// Called on the audio thread each time the output wants one more frame.
using AudioRoutine = void(Ptr<void> argument);

struct X_VIDEO_MODE {
  Be<uint32_t> display_width;
  Be<uint32_t> display_height;
  Be<uint32_t> is_widescreen;
  Be<float> refresh_rate;
};
static_assert(sizeof(X_VIDEO_MODE) == 16);

// Called on a thread of the GPU with the guest's interrupts off.
using InterruptRoutine = void(uint32_t source, Ptr<void> argument);

}  // namespace qor::kernel
