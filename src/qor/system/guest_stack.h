#pragma once

#include <cstdint>
#include <memory>

namespace qor::memory {
class Heap;
class Memory;
}  // namespace qor::memory

namespace qor::runtime {

// Guest memory for one thread's call frames, with an inaccessible page below it.
class GuestStack {
 public:
  static constexpr uint32_t kDefaultSize = 0x40000;

  // A size of 0 takes the default. Null when there is no room.
  static std::unique_ptr<GuestStack> Create(memory::Memory& memory, uint32_t size = 0);
  GuestStack(const GuestStack&) = delete;
  ~GuestStack();

  // The first value of r1, with room above it for what a routine stores in its caller's frame.
  uint32_t stack_pointer() const { return thread_block() - kCallerFrameSize; }
  // Memory that is the thread's own, for r13.
  uint32_t thread_block() const { return end_ - kThreadBlockSize; }

 private:
  static constexpr uint32_t kThreadBlockSize = 0x100;
  static constexpr uint32_t kCallerFrameSize = 0x100;

  GuestStack(memory::Heap& heap, uint32_t start, uint32_t end)
      : heap_(heap), start_(start), end_(end) {}

  memory::Heap& heap_;
  const uint32_t start_;
  const uint32_t end_;
};

}  // namespace qor::runtime
