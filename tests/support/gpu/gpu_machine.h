#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qor/memory/memory.h"
#include "qor/system/runtime.h"

namespace test {

// A runtime without a title, with the given graphics system set up in it. One at a time.
class GpuMachine {
 public:
  using InterruptHandler = std::function<void(uint32_t source, uint32_t user_data)>;

  // Fatal when the set-up fails.
  explicit GpuMachine(std::unique_ptr<qor::system::IGraphicsSystem> graphics);

  qor::system::IGraphicsSystem& graphics() const { return *runtime_.graphics_system(); }
  qor::memory::Memory& memory() const { return *runtime_.memory(); }

  // Makes the handler the guest's interrupt routine. Once for each machine.
  void OnInterrupt(InterruptHandler handler, uint32_t user_data = 0);

 private:
  qor::Runtime runtime_;
};

}  // namespace test
