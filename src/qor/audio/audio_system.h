#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "qor/audio/audio_output.h"

namespace qor::audio {

// Keeps an output supplied: whenever its queue runs low, the thread "Audio" calls the client, which
// answers by submitting a frame. Owned by the Runtime; any thread.
class AudioSystem {
 public:
  using Client = std::function<void()>;

  // Plays on the host's default device, or silently when there is none.
  static std::unique_ptr<AudioSystem> CreateDefault();
  explicit AudioSystem(std::unique_ptr<AudioOutput> output);

  // False when there is a client already.
  bool RegisterClient(Client client);
  // Waits for a call that is under way, unless the client itself asks.
  void UnregisterClient();
  // Drops the frame when the client is far ahead of the output.
  void Submit(Frame frame);

  // No client is called once this has returned.
  void Shutdown() { pump_ = {}; }

 private:
  void Pump(std::stop_token stop);

  const std::unique_ptr<AudioOutput> output_;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::shared_ptr<const Client> client_;
  // The client that is being called, and the thread that calls it.
  std::shared_ptr<const Client> running_client_;
  std::thread::id pump_id_;

  std::jthread pump_;
};

}  // namespace qor::audio
