/*
 * Connects the guest's audio calls to the host's audio system. The guest registers a routine with
 * an argument, which the audio system calls back through the function dispatcher; the frames that
 * the guest submits are copied out of its memory and handed on as host floats.
 */
#include <algorithm>
#include <array>

#include "qor/audio/audio_system.h"
#include "qor/kernel/abi/exports.h"
#include "qor/kernel/guest_access.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"

namespace qor::kernel::exports {
namespace {

static_assert(kAudioSampleRate == audio::kSampleRate && kAudioChannels == audio::kChannels &&
              kAudioFrameLength == audio::kFrameLength);

audio::AudioSystem& Audio() { return *system::kernel_state()->runtime()->audio_system(); }

}  // namespace

Status XAudioRegisterRenderDriverClient(Ptr<AudioRoutine> routine, Ptr<void> argument) {
  runtime::FunctionDispatcher* dispatcher = system::kernel_state()->function_dispatcher();
  // Checked at registration, so that an address without a function fails here and not later inside
  // the callback.
  if (!dispatcher->GetFunction(routine.address())) return Status::kInvalidParameter;
  // The callback runs after this call has returned, so it captures the addresses by value.
  const bool registered =
      Audio().RegisterClient([=] { dispatcher->Execute(routine.address(), {argument.address()}); });
  return registered ? Status::kSuccess : Status::kDeviceBusy;
}

Status XAudioSubmitRenderDriverFrame(Ptr<const AudioFrame> frame) {
  const auto guest_frame = Load(frame);
  if (!guest_frame) return Status::kAccessViolation;
  std::array<float, audio::Frame::extent> samples;
  std::ranges::copy(guest_frame->samples, samples.begin());
  Audio().Submit(samples);
  return Status::kSuccess;
}

void XAudioUnregisterRenderDriverClient() { Audio().UnregisterClient(); }

}  // namespace qor::kernel::exports
