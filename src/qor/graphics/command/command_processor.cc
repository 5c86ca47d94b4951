// The command processor's thread and the ring that it follows.

#include "qor/graphics/command/command_processor.h"

#include <emmintrin.h>

#include "qor/base/thread.h"
#include "qor/logging/log.h"
#include "qor/memory/memory.h"
#include "qor/system/kernel_state.h"

namespace qor::graphics {
namespace {

constexpr int kIdleSpins = 500;
constexpr std::chrono::milliseconds kIdleWait{5};
// A ring of one word could never hold anything.
constexpr uint32_t kMinRingSizeLog2 = 3;

}  // namespace

CommandProcessor::CommandProcessor(GraphicsSystem* graphics_system,
                                   system::KernelState* kernel_state)
    : graphics_system_(graphics_system),
      kernel_state_(kernel_state),
      memory_(kernel_state->memory()) {}

CommandProcessor::~CommandProcessor() = default;

// The thread calls virtual methods such as SetupContext, so it is started here and not in the
// constructor, where the derived class does not exist yet.
bool CommandProcessor::Initialize() {
  worker_ = std::thread(&CommandProcessor::WorkerThreadMain, this);
  return true;
}

void CommandProcessor::Shutdown() {
  {
    // Setting the flag under the lock keeps CallInThread from queueing a call after the clearing,
    // and keeps the thread from falling asleep between its test and its wait.
    std::lock_guard lock(wake_mutex_);
    stopping_ = true;
    // Whoever waits for one of them is released by its destruction.
    pending_calls_.clear();
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

bool CommandProcessor::SetupContext() { return true; }

// The backend may free its shaders from here on, so the pointers to them must go.
void CommandProcessor::ShutdownContext() {
  active_vertex_shader_ = nullptr;
  active_pixel_shader_ = nullptr;
}

void CommandProcessor::CallInThread(std::function<void()> call) {
  {
    std::lock_guard lock(wake_mutex_);
    if (stopping_) return;
    pending_calls_.push_back(std::move(call));
    has_pending_calls_ = true;
  }
  wake_.notify_one();
}

void CommandProcessor::InitializeRingBuffer(uint32_t physical_address, uint32_t size_bytes_log2) {
  const uint32_t address = pm4::PhysicalWordAddress(physical_address);
  // Computed in 64 bits so that 2^32 fits, with the exponent capped to keep the shift defined.
  const uint64_t size = uint64_t{1} << std::min(size_bytes_log2, 32u);
  std::span<const uint32_t> words;
  if (size_bytes_log2 >= kMinRingSizeLog2 && xenos::IsInPhysicalMemory(address, size)) {
    words = {memory_->TranslatePhysical<const uint32_t>(address), size / sizeof(uint32_t)};
  } else {
    // `words` stays empty, and the call below still installs it: the old ring is dropped and no
    // packets run until another ring is set up.
    QOR_GPU_LOG_ERROR("Refused a ring buffer of 2^{} bytes at {:08X}", size_bytes_log2, address);
  }
  {
    // Under one lock, so that the thread never pairs a ring with another ring's write pointer.
    std::lock_guard lock(wake_mutex_);
    // Runs on the processor's thread, perhaps in the middle of a run over the old ring. The mark
    // `was_replaced` then makes ExecutePrimaryBuffer leave the new read position alone.
    pending_calls_.push_back([this, words, address] {
      ring_ = {.words = words, .address = address, .was_replaced = true};
      StoreControlRegister(regno::CP_RB_RPTR, 0);
    });
    has_pending_calls_ = true;
    write_position_ = 0;
  }
  wake_.notify_one();
}

void CommandProcessor::EnableReadPointerWriteBack(uint32_t physical_address) {
  CallInThread([this, physical_address] { read_pointer_write_back_ = physical_address; });
}

void CommandProcessor::UpdateWritePointer(uint32_t word_position) {
  // Stored before the flag is tested, while WaitForWork raises the flag before it tests the
  // position. One side therefore sees the other.
  write_position_ = word_position;
  if (!awaits_packets_) return;
  // Once the lock has been free, the thread either has seen the position or is asleep.
  std::unique_lock(wake_mutex_).unlock();
  wake_.notify_one();
}

void CommandProcessor::WorkerThreadMain() {
  thread::set_current_thread_name("GPU Commands");
  if (!SetupContext()) FatalError("Unable to setup command processor internal state");
  while (!stopping_) {
    const uint32_t write_position = CatchUpWithGuest();
    if (ring_.HasPacketsUpTo(write_position)) {
      ExecutePrimaryBuffer(ring_.Wrap(write_position));
    } else {
      WaitForWork();
    }
  }
  ShutdownContext();
}

// Returns the write pointer, having run every call that was made before the guest stored it.
uint32_t CommandProcessor::CatchUpWithGuest() {
  while (true) {
    // The position must be read before the flag. In the other order, a ring set up in between
    // would have its new position applied to the old ring.
    const uint32_t write_position = write_position_;
    if (!has_pending_calls_) return write_position;
    RunPendingCalls();
  }
}

void CommandProcessor::RunPendingCalls() {
  while (has_pending_calls_) {
    std::function<void()> call;
    {
      std::lock_guard lock(wake_mutex_);
      // Shutdown empties the queue but leaves the flag up, so an empty queue is possible here and
      // yields no call.
      if (!pending_calls_.empty()) {
        call = std::move(pending_calls_.front());
        pending_calls_.pop_front();
      }
      has_pending_calls_ = !pending_calls_.empty();
    }
    // Run without the lock, so that a call may itself use CallInThread.
    if (call) call();
  }
}

bool CommandProcessor::HasWork() const {
  return stopping_ || has_pending_calls_ || ring_.HasPacketsUpTo(write_position_);
}

void CommandProcessor::WaitForWork() {
  for (int spin = 0; spin < kIdleSpins; ++spin) {
    if (HasWork()) return;
    _mm_pause();
  }
  // Reached only after the spinning found nothing, so short gaps between packets cost the backend
  // no notice.
  PrepareForWait();
  {
    std::unique_lock lock(wake_mutex_);
    awaits_packets_ = true;
    while (!HasWork()) wake_.wait_for(lock, kIdleWait);
    awaits_packets_ = false;
  }
  ReturnFromWait();
}

void CommandProcessor::SleepAndRunCalls(std::chrono::microseconds limit) {
  {
    std::unique_lock lock(wake_mutex_);
    // A moved write pointer does not end this sleep; a call or shutdown does. The calls run
    // afterwards may replace the ring.
    wake_.wait_for(lock, limit, [this] { return stopping_ || has_pending_calls_; });
  }
  RunPendingCalls();
}

void CommandProcessor::ExecutePrimaryBuffer(uint32_t write_position) {
  ring_.was_replaced = false;
  // Wrapping the difference handles a run across the ring's end: with 1024 words, a read position
  // of 1020 and a write position of 4 give 8 words.
  const uint32_t count = ring_.Wrap(write_position - ring_.read_position);
  ExecuteBuffer(RingReader(ring_.words, ring_.address, ring_.read_position, count), /*depth=*/0);
  OnPrimaryBufferEnd();
  if (IsRunAbandoned()) return;

  // The guest learns of the progress last, after the packets have run and the signal gate is
  // passed.
  ring_.read_position = write_position;
  PassSignalGate();
  StoreControlRegister(regno::CP_RB_RPTR, write_position);
  if (read_pointer_write_back_ != 0) StoreGuestWord(read_pointer_write_back_, write_position);
}

}  // namespace qor::graphics
