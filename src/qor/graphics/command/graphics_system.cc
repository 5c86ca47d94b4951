/*
 * Connects the guest-facing graphics interface to a backend's provider, presenter and command
 * processor. Presentation, if wanted, is set up before the guest GPU, because the processor relies
 * on the provider that exists when it is created. Guest accesses to the register window then go
 * through the MMIO handler to the processor, while interrupts travel the other way, from the timer
 * or the command stream through DispatchInterrupt to the guest's routine. Most other calls are
 * passed on to the processor, and before SetupGuestGpu they do nothing or return false. Shutdown
 * stops the sources of activity in order but keeps the processor object.
 */
#include "qor/graphics/command/graphics_system.h"

#include <future>
#include <utility>

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/command/shader_storage_progress.h"
#include "qor/graphics/flags/flags.h"
#include "qor/logging/log.h"
#include "qor/memory/mmio_handler.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/kernel_state.h"
#include "qor/ui/graphics_provider.h"
#include "qor/ui/presenter.h"

namespace qor::graphics {
namespace {

// Registers are four bytes wide, so the byte address base + 0x10 is register 4. An address below
// the base would wrap to a huge index.
uint32_t WindowRegister(uint32_t address) { return (address - kRegisterWindowBase) / 4; }

// `processor` is the context pointer that MapRegisterWindow registered, so the cast must match the
// type passed there.
uint32_t ReadWindow(void* processor, uint32_t address) {
  return static_cast<CommandProcessor*>(processor)->ReadRegister(WindowRegister(address));
}

void WriteWindow(void* processor, uint32_t address, uint32_t value) {
  static_cast<CommandProcessor*>(processor)->WriteWindowRegister(WindowRegister(address), value);
}

const char* SetOrCleared(bool is_set) { return is_set ? "set" : "cleared"; }

}  // namespace

// Defined here because the header only declares CommandProcessor, and a unique_ptr needs the
// complete type to destroy it.
GraphicsSystem::GraphicsSystem() = default;

// Also runs after an explicit Shutdown, so the processor's own Shutdown must bear a second call.
GraphicsSystem::~GraphicsSystem() { GraphicsSystem::Shutdown(); }

bool GraphicsSystem::SetupPresentation(ui::WindowedAppContext* app_context) {
  // A backend without a host GPU succeeds here with no presenter, so true does not imply
  // has_presentation().
  if (presenter_ || !uses_host_gpu()) return true;
  // CreateProvider replaces `provider_`, which a running processor would still be using.
  if (command_processor_) {
    QOR_GPU_LOG_ERROR("Presentation cannot be set up after the guest GPU");
    return false;
  }
  CreateProvider(/*with_presentation=*/true);
  // If only the presenter fails, the provider stays and SetupGuestGpu uses it.
  if (provider_) presenter_ = provider_->CreatePresenter();
  if (!presenter_) {
    QOR_GPU_LOG_ERROR("Unable to create the {} {}", name(), provider_ ? "presenter" : "provider");
  }
  return has_presentation();
}

bool GraphicsSystem::SetupGuestGpu(system::KernelState* kernel_state) {
  if (command_processor_) {
    QOR_GPU_LOG_ERROR("The guest GPU is already set up");
    return false;
  }
  // Set before anything can raise an interrupt, since DispatchInterrupt uses it unchecked.
  kernel_state_ = kernel_state;
  if (!provider_) CreateProvider(/*with_presentation=*/false);
  if (!provider_ && uses_host_gpu()) {
    QOR_GPU_LOG_ERROR("Unable to create the {} provider", name());
    return false;
  }
  command_processor_ = CreateCommandProcessor();
  // The window is registered with the processor's address, so the processor must exist first. A
  // failure skips the later steps.
  if (!command_processor_ || !MapRegisterWindow() || !command_processor_->Initialize()) {
    QOR_GPU_LOG_ERROR("Unable to start the {} command processor", name());
    // Unmaps the window before the processor it points to is destroyed. The reset then lets
    // SetupGuestGpu be tried again.
    GraphicsSystem::Shutdown();
    command_processor_.reset();
    return false;
  }
  // Started last, because the callback uses the processor and the kernel state without checking
  // them. The blank is noted before the interrupt, so the guest's routine finds it already noted.
  vertical_blanks_.emplace([this] {
    command_processor_->NoteVerticalBlank();
    DispatchInterrupt(InterruptSource::kVerticalBlank);
  });
  return true;
}

bool GraphicsSystem::MapRegisterWindow() {
  // The handler keeps the raw processor pointer, so the range must be unregistered before the
  // processor goes away.
  is_window_mapped_ = runtime::MMIOHandler::global_handler()->RegisterRange(
      kRegisterWindowBase, kRegisterWindowSize, command_processor_.get(), ReadWindow, WriteWindow);
  return is_window_mapped_;
}

void GraphicsSystem::Shutdown() {
  // The timer goes first because its callback uses the processor.
  vertical_blanks_.reset();
  if (command_processor_) command_processor_->Shutdown();
  // Last, since an interrupt routine may use the registers.
  if (std::exchange(is_window_mapped_, false)) {
    // The exchange above clears the flag, so a repeated Shutdown does not unregister the range
    // twice.
    runtime::MMIOHandler::global_handler()->UnregisterRange(kRegisterWindowBase);
  }
}

void GraphicsSystem::SetInterruptCallback(uint32_t guest_routine, uint32_t user_data) {
  // Routine and user data are stored as one atomic value, so an interrupt cannot pair a new
  // routine with old data.
  interrupt_callback_ = {guest_routine, user_data};
}

void GraphicsSystem::DispatchInterrupt(InterruptSource source) {
  // One load gives a matching pair even if the guest changes the callback meanwhile. Routine 0
  // means that none is set.
  const InterruptCallback callback = interrupt_callback_;
  if (callback.routine == 0) return;
  kernel_state_->function_dispatcher()->ExecuteInterrupt(
      callback.routine, {static_cast<uint32_t>(source), callback.user_data});
}

void GraphicsSystem::InitializeRingBuffer(uint32_t physical_address, uint32_t size_bytes_log2) {
  // Before SetupGuestGpu the request is dropped, not remembered.
  if (command_processor_)
    command_processor_->InitializeRingBuffer(physical_address, size_bytes_log2);
}

void GraphicsSystem::EnableReadPointerWriteBack(uint32_t physical_address) {
  if (command_processor_) command_processor_->EnableReadPointerWriteBack(physical_address);
}

bool GraphicsSystem::SetDrawObserver(system::GpuDrawObserver observer, void* user) {
  // As in the setters below, false means that nothing was stored, so the caller must repeat the
  // call after SetupGuestGpu.
  if (!command_processor_) return false;
  command_processor_->SetDrawObserver(observer, user);
  QOR_GPU_LOG_INFO("Draw observer {}", SetOrCleared(observer));
  return true;
}

bool GraphicsSystem::SetHostRendering(bool on) {
  if (!command_processor_) return false;
  command_processor_->SetHostRendering(on);
  QOR_GPU_LOG_INFO("Host rendering {}", on ? "on" : "off (sync only)");
  return true;
}

bool GraphicsSystem::SetOcclusionQueryResolver(system::GpuOcclusionQueryResolver resolver,
                                               void* user) {
  if (!command_processor_) return false;
  command_processor_->SetOcclusionQueryResolver(resolver, user);
  QOR_GPU_LOG_INFO("Occlusion query resolver {}", SetOrCleared(resolver));
  return true;
}

bool GraphicsSystem::SetSignalGate(system::GpuSignalGate gate, void* user) {
  if (!command_processor_) return false;
  command_processor_->SetSignalGate(gate, user);
  QOR_GPU_LOG_INFO("Signal gate {}", SetOrCleared(gate));
  return true;
}

bool GraphicsSystem::SetSwapObserver(system::GpuSwapObserver observer, void* user) {
  if (!command_processor_) return false;
  command_processor_->SetSwapObserver(observer, user);
  QOR_GPU_LOG_INFO("Swap observer {}", SetOrCleared(observer));
  return true;
}

// Both outputs are written even when the result is false: executed is then 0, and issued is still
// the real count.
bool GraphicsSystem::GetSwapCounts(uint64_t& issued, uint64_t& executed) const {
  // In this order a swap that arrives in between cannot make the executed count the larger.
  executed = command_processor_ ? command_processor_->executed_swap_count() : 0;
  // Say both counts are 5 and a swap is issued and executed between the reads: this gives 6 issued
  // and 5 executed, where the reverse order would give 5 and 6.
  issued = issued_swap_count_;
  return command_processor_ != nullptr;
}

bool GraphicsSystem::GetGammaRamp(system::GammaRamp& ramp) {
  if (!command_processor_) return false;
  command_processor_->GetGammaRamp(ramp);
  return true;
}

void GraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                             uint32_t title_id, bool blocking) {
  if (!command_processor_ || !FLAGS_store_shaders.Get()) {
    // The menus wait for this even when there is nothing to prepare.
    GetShaderStorageProgress().finished = 1;
    return;
  }
  // Shared ownership keeps the closure below copyable, which a packaged_task is not. The path is
  // captured by value because a non-blocking call may return before the task runs.
  auto task = std::make_shared<std::packaged_task<void()>>(
      [processor = command_processor_.get(), cache_root, title_id, blocking] {
        processor->InitializeShaderStorage(cache_root, title_id, blocking);
      });
  // Ready once the task has run or has been dropped by a shutdown.
  const std::future<void> done = task->get_future();
  // Moving the pointer leaves the closure as the task's owner. If the closure is dropped unrun,
  // the task dies with it and the future becomes ready; a reference kept here would make the wait
  // below endless.
  command_processor_->CallInThread([task = std::move(task)] { (*task)(); });
  if (blocking) done.wait();
}

void GraphicsSystem::ClearCaches() {
  if (!command_processor_) return;
  // Handed over through CallInThread, so a caller must not count on the caches being empty on
  // return.
  command_processor_->CallInThread([this] { command_processor_->ClearCaches(); });
}

void GraphicsSystem::InvalidateGpuMemory() {
  if (!command_processor_) return;
  command_processor_->CallInThread([this] { command_processor_->InvalidateGpuMemory(); });
}

void GraphicsSystem::OnHostGpuLossFromAnyThread(bool is_responsible) {
  // The exchange is atomic, so of several threads reporting at once just one gets past this line.
  if (host_gpu_lost_.exchange(true)) return;
  FatalError("Graphics device lost (probably due to an internal error)");
}

}  // namespace qor::graphics
