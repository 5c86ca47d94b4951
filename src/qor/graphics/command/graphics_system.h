#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "qor/graphics/command/vertical_blank_timer.h"
#include "qor/graphics/guest/project_values.h"
#include "qor/system/graphics_system.h"

namespace qor::graphics {

class CommandProcessor;

// What all backends' graphics systems share: the guest's register window, its interrupts and
// vertical blanks, and the ownership of the provider, the presenter and the command processor.
// A backend supplies its name and creates the first and the last of those.
class GraphicsSystem : public system::IGraphicsSystem {
 public:
  GraphicsSystem();
  ~GraphicsSystem() override;

  bool SetupPresentation(ui::WindowedAppContext* app_context) override;
  bool SetupGuestGpu(system::KernelState* kernel_state) override;
  bool has_presentation() const override { return presenter_ != nullptr; }
  ui::GraphicsProvider* provider() const override { return provider_.get(); }
  ui::Presenter* presenter() const override { return presenter_.get(); }

  void SetInterruptCallback(uint32_t guest_routine, uint32_t user_data) override;
  void InitializeRingBuffer(uint32_t physical_address, uint32_t size_bytes_log2) override;
  void EnableReadPointerWriteBack(uint32_t physical_address) override;

  bool SetDrawObserver(system::GpuDrawObserver observer, void* user) override;
  bool SetHostRendering(bool on) override;
  bool SetOcclusionQueryResolver(system::GpuOcclusionQueryResolver resolver, void* user) override;
  bool SetSignalGate(system::GpuSignalGate gate, void* user) override;
  void NoteSwapIssued() override { ++issued_swap_count_; }
  bool GetSwapCounts(uint64_t& issued, uint64_t& executed) const override;
  bool SetSwapObserver(system::GpuSwapObserver observer, void* user) override;
  bool GetGammaRamp(system::GammaRamp& ramp) override;

  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking) override;
  void Shutdown() override;
  void ClearCaches() override;
  void InvalidateGpuMemory() override;

  // Null before SetupGuestGpu. The processor stays, stopped, after Shutdown.
  system::KernelState* kernel_state() const { return kernel_state_; }
  CommandProcessor* command_processor() const { return command_processor_.get(); }

  // Runs the guest's interrupt routine, if it has set one, on the calling thread.
  void DispatchInterrupt(InterruptSource source);
  // Fatal. Only the first report counts; later ones return.
  void OnHostGpuLossFromAnyThread(bool is_responsible);

 protected:
  // Replaces `provider_`; null means failure.
  virtual void CreateProvider(bool with_presentation) = 0;
  virtual std::unique_ptr<CommandProcessor> CreateCommandProcessor() = 0;
  // A backend that uses no host GPU is set up without provider and presenter.
  virtual bool uses_host_gpu() const { return true; }

  // Declared first, because the presenter and the processor use it to their end.
  std::unique_ptr<ui::GraphicsProvider> provider_;

 private:
  struct InterruptCallback {
    uint32_t routine;
    uint32_t user_data;
  };

  bool MapRegisterWindow();

  std::unique_ptr<ui::Presenter> presenter_;
  system::KernelState* kernel_state_ = nullptr;
  std::unique_ptr<CommandProcessor> command_processor_;
  bool is_window_mapped_ = false;
  std::optional<VerticalBlankTimer> vertical_blanks_;

  std::atomic<InterruptCallback> interrupt_callback_{};
  std::atomic<uint64_t> issued_swap_count_ = 0;
  std::atomic<bool> host_gpu_lost_ = false;
};

}  // namespace qor::graphics
