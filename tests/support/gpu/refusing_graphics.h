/*
 * Answers the whole graphics interface with a refusal: false, a null pointer, an empty name, or no
 * effect. It keeps no state, so the order of calls does not matter.
 */
#pragma once

#include "qor/system/graphics_system.h"

namespace test {

// A graphics system that can do nothing. A test overrides what it is to grant.
class RefusingGraphics : public qor::system::IGraphicsSystem {
 public:
  bool SetupPresentation(qor::ui::WindowedAppContext*) override { return false; }
  bool SetupGuestGpu(qor::system::KernelState*) override { return false; }
  bool has_presentation() const override { return false; }
  // Callers have to cope with null here and from presenter(), in line with has_presentation().
  qor::ui::GraphicsProvider* provider() const override { return nullptr; }
  qor::ui::Presenter* presenter() const override { return nullptr; }
  // The address is dropped, so a guest routine registered here is not called.
  void SetInterruptCallback(uint32_t, uint32_t) override {}
  void InitializeRingBuffer(uint32_t, uint32_t) override {}
  void EnableReadPointerWriteBack(uint32_t) override {}
  // False tells the caller that the observer was not installed; the pointer is not kept.
  bool SetDrawObserver(qor::system::GpuDrawObserver, void*) override { return false; }
  bool SetHostRendering(bool) override { return false; }
  bool SetOcclusionQueryResolver(qor::system::GpuOcclusionQueryResolver, void*) override {
    return false;
  }
  bool SetSignalGate(qor::system::GpuSignalGate, void*) override { return false; }
  void NoteSwapIssued() override {}
  // Both counts are left as the caller passed them, so they mean nothing unless the result is
  // true.
  bool GetSwapCounts(uint64_t&, uint64_t&) const override { return false; }
  bool SetSwapObserver(qor::system::GpuSwapObserver, void*) override { return false; }
  void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
  void Shutdown() override {}
  std::string name() const override { return {}; }
  void ClearCaches() override {}
  void InvalidateGpuMemory() override {}
  // The ramp is likewise left untouched.
  bool GetGammaRamp(qor::system::GammaRamp&) override { return false; }
};

}  // namespace test
