/*
 * Plays one simple sine tone for each sound category. PlayNote leaves a request on the game's
 * thread; SubmitFrame, the audio callback, takes new requests into its own tones, mixes them into
 * a frame and submits it. The two sides share the requests alone once the callback is registered.
 * The "tones" option puts two steady test tones in place of the notes.
 */
#include "sample/title/game/sound.h"

#include "sample/maths/maths.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/base/kernel.h"
#include "sample/title/base/options.h"

namespace sample {
namespace {

constexpr uint32_t kCategoryCount = 3;
constexpr float kNoteLevel = 0.08f;
constexpr float kSteadyLevel = 0.5f;

// Written by the game's thread, which raises the count last.
struct Request {
  float hertz, seconds;
  uint32_t count;
};

// The audio thread's.
struct Tone {
  float hertz = 0;
  float level = 0;
  float fade = 0;  // For each sample.
  bool left = true, right = true;
  float phase = 0;
  uint32_t requests_taken = 0;
};

Request requests[kCategoryCount];
Tone tones[kCategoryCount];

void TakeRequest(const Request& request, Tone& tone) {
  // Compares for a difference, so the count may wrap round. Of several notes asked for between two
  // frames, the last one plays.
  if (request.count == tone.requests_taken) return;
  // The fade brings the level to zero over the note's length in samples. This assignment also
  // resets requests_taken, so the count must be stored after it or the note would restart every
  // frame.
  tone = {request.hertz, kNoteLevel, kNoteLevel / (request.seconds * kernel::kAudioSampleRate)};
  tone.requests_taken = request.count;
}

void Mix(Tone& tone, float volume, kernel::AudioFrame& frame) {
  // A steady tone has a fade of 0 and so doesn't end here.
  for (uint32_t i = 0; i < kernel::kAudioFrameLength && tone.level > 0; ++i) {
    const float sample = Sin(2 * kPi * tone.phase) * tone.level * volume;
    if (tone.left) frame.samples[2 * i] += sample;
    if (tone.right) frame.samples[2 * i + 1] += sample;
    // The phase counts cycles and is kept below 1, so a long tone loses no precision.
    tone.phase = Fraction(tone.phase + tone.hertz / kernel::kAudioSampleRate);
    tone.level -= tone.fade;
  }
}

void SubmitFrame(void*) {
  kernel::AudioFrame frame{};
  for (uint32_t i = 0; i < kCategoryCount; ++i) {
    TakeRequest(requests[i], tones[i]);
    Mix(tones[i], CategoryVolume(static_cast<SoundCategory>(i)), frame);
  }
  XAudioSubmitRenderDriverFrame(&frame);
}

}  // namespace

ROUTINE_AT(0x82700300, float, CategoryVolume)(SoundCategory) { return 1; }

void StartSound() {
  if (Option("tones")) {
    // Set before the callback is registered, while no other thread uses the tones.
    tones[0] = {.hertz = 250, .level = kSteadyLevel, .right = false};
    tones[1] = {.hertz = 500, .level = kSteadyLevel, .left = false};
  }
  kernel::XAudioRegisterRenderDriverClient(SubmitFrame, nullptr);
}

void StopSound() { kernel::XAudioUnregisterRenderDriverClient(); }

void PlayNote(SoundCategory category, float hertz, float seconds) {
  if (Option("tones")) return;
  Request& request = requests[static_cast<uint32_t>(category)];
  request.hertz = hertz;
  request.seconds = seconds;
  // Makes the pitch and length visible before the raised count that announces them.
  guest::Synchronize();
  ++request.count;
}

}  // namespace sample
