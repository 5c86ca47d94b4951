/*
 * Exercises the audio path from a guest's submitted frame down to the bytes a device would get,
 * and the pacing of client callbacks. One test sends a frame through SDL's disk driver and
 * searches the file it writes. The others use an output without a device, where the callback count
 * shows when the client is called and when it stops.
 */
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <cmath>

#include "qor/kernel/entry_points.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace qor::audio {
namespace {

using namespace std::chrono_literals;
using kernel::Status;

void SetHint(const char* name, const std::string& value) {
  SDL_SetHintWithPriority(name, value.c_str(), SDL_HINT_OVERRIDE);
}

TEST(AudioTest, AGuestsFramesReachTheDevice) {
  test::TempDir folder;
  SetHint(SDL_HINT_AUDIO_DRIVER, "disk");
  SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, folder / "out.raw");
  SetHint(SDL_HINT_AUDIO_FORMAT, "F32");
  // SDL picks its driver when its audio subsystem starts, so the hints have to be set before the
  // runtime creates the audio system.
  test::TestRuntime guest({.audio_factory = AudioSystem::CreateDefault});

  kernel::AudioFrame frame;
  // Even samples are in range and odd ones far below it; -7 must arrive as -1, and the NaN at
  // index 2 as 0.
  for (uint32_t i = 0; i < Frame::extent; ++i) frame.samples[i] = i % 2 ? -7.0f : 0.25f;
  frame.samples[2] = NAN;
  // The routine's argument is the frame, so the export itself can be the routine.
  const uint32_t routine = guest.AddRoutine(__imp__XAudioSubmitRenderDriverFrame);
  ASSERT_EQ(guest.Call<Status>(__imp__XAudioRegisterRenderDriverClient, routine, guest.New(frame)),
            Status::kSuccess);
  EXPECT_EQ(guest.Call<Status>(__imp__XAudioRegisterRenderDriverClient, routine, 0),
            Status::kDeviceBusy);

  const float expected[] = {0.25f, -1.0f, 0.0f, -1.0f, 0.25f, -1.0f};
  const std::string_view bytes(reinterpret_cast<const char*>(expected), sizeof expected);
  EXPECT_TRUE(test::WaitUntil([&] { return Contains(folder.Read("out.raw"), bytes); }, 20s));
}

TEST(AudioTest, WithoutADeviceTheClientIsStillCalledAtTheSampleRate) {
  SetHint(SDL_HINT_AUDIO_DRIVER, "none-such");
  test::LogCapture log;
  test::ManualClock clock;
  const auto audio = AudioSystem::CreateDefault();
  EXPECT_TRUE(log.Has("No sound device"));

  std::atomic<int> calls = 0;
  ASSERT_TRUE(audio->RegisterClient([&] {
    audio->Submit(std::array<float, Frame::extent>{});
    ++calls;
  }));
  // The wait ends at the count or beyond it, and the pause then gives a surplus call time to show,
  // so the equality also catches a client called too often.
  const auto settles_at = [&](int count) {
    const bool reached = test::WaitUntil([&] { return calls >= count; }, 20s);
    std::this_thread::sleep_for(30ms);
    return reached && calls == count;
  };
  EXPECT_TRUE(settles_at(12));
  // The time of nearly three frames.
  clock.Advance(15ms);
  EXPECT_TRUE(settles_at(15));
  audio->UnregisterClient();
  clock.Advance(1s);
  EXPECT_TRUE(settles_at(15));
}

TEST(AudioTest, AClientMayUnregisterItself) {
  AudioSystem audio(CreateSilentOutput());
  std::atomic<int> calls = 0;
  audio.RegisterClient([&] {
    // Counting after the call shows that unregistering returns inside the callback instead of
    // waiting for that callback to end.
    audio.UnregisterClient();
    ++calls;
  });
  ASSERT_TRUE(test::WaitUntil([&] { return calls > 0; }));
  audio.Shutdown();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qor::audio
