#include "qor/audio/audio_system.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "qor/base/thread.h"

namespace qor::audio {
namespace {

// About 64 ms: several of a device's usual gulps, so that a late wake-up is not heard.
constexpr uint32_t kTargetQueuedFrames = 12;
constexpr uint32_t kMaxQueuedFrames = 4 * kTargetQueuedFrames;
constexpr std::chrono::milliseconds kPollInterval(5);

}  // namespace

std::unique_ptr<AudioSystem> AudioSystem::CreateDefault() {
  auto output = OpenDeviceOutput();
  return std::make_unique<AudioSystem>(output ? std::move(output) : CreateSilentOutput());
}

AudioSystem::AudioSystem(std::unique_ptr<AudioOutput> output)
    : output_(std::move(output)), pump_([this](std::stop_token stop) { Pump(stop); }) {}

bool AudioSystem::RegisterClient(Client client) {
  std::lock_guard lock(mutex_);
  if (client_) return false;
  client_ = std::make_shared<const Client>(std::move(client));
  changed_.notify_all();
  return true;
}

void AudioSystem::UnregisterClient() {
  std::unique_lock lock(mutex_);
  const auto client = std::move(client_);
  if (!client || std::this_thread::get_id() == pump_id_) return;
  changed_.wait(lock, [&] { return running_client_ != client; });
}

void AudioSystem::Submit(Frame frame) {
  if (output_->QueuedFrames() >= kMaxQueuedFrames) return;
  // One NaN would silence every other stream that the host mixes with this one.
  std::array<float, Frame::extent> samples;
  std::ranges::transform(frame, samples.begin(), [](float sample) {
    return std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
  });
  output_->Submit(samples);
}

void AudioSystem::Pump(std::stop_token stop) {
  thread::set_current_thread_name("Audio");
  std::unique_lock lock(mutex_);
  pump_id_ = std::this_thread::get_id();
  while (changed_.wait(lock, stop, [this] { return client_ != nullptr; }) &&
         !stop.stop_requested()) {
    // Counting the calls, not the frames, keeps a client that submits nothing from spinning.
    for (uint32_t queued = output_->QueuedFrames(); queued < kTargetQueuedFrames && client_;
         ++queued) {
      running_client_ = client_;
      lock.unlock();
      (*running_client_)();
      lock.lock();
      running_client_.reset();
      changed_.notify_all();
    }
    changed_.wait_for(lock, stop, kPollInterval, [] { return false; });
  }
}

}  // namespace qor::audio
