// The interface of the GPU plug-in: what it exports and the graphics system that it creates.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::graphics {
struct ConstantRegisterMap;
}  // namespace qor::graphics

namespace qor::ui {
class GraphicsProvider;
class Presenter;
class WindowedAppContext;
}  // namespace qor::ui

namespace qor::system {

class KernelState;

// One draw packet as the command processor met it. Valid during the observer's call only.
struct GpuDrawInfo {
  // The guest physical address of the packet's header.
  uint32_t packet_address = 0;
  uint32_t opcode = 0;
  const uint32_t* registers = nullptr;
  uint32_t register_count = 0;
  uint64_t bin_mask = 0;
  uint64_t bin_select = 0;
  bool drawn_by_backend = false;
  // XXH3-64 of the microcode as it stands in guest memory; 0 without that shader.
  uint64_t vertex_shader_hash = 0;
  uint64_t pixel_shader_hash = 0;
  // Null without that shader.
  const graphics::ConstantRegisterMap* vertex_constants = nullptr;
  const graphics::ConstantRegisterMap* pixel_constants = nullptr;
  // Not 0 when the shader exports to memory.
  uint8_t vertex_memexport_mask = 0;
  uint8_t pixel_memexport_mask = 0;
};

// The guest's two display ramps with the player's picture adjustment applied.
struct GammaRamp {
  static constexpr uint32_t kTableEntries = 256;
  static constexpr uint32_t kPwlSegments = 128;

  // For 8-bit front buffers. Red in bits 20-29, green in 10-19, blue in 0-9.
  std::array<uint32_t, kTableEntries> table{};
  // For 10-bit front buffers. Red, green, blue; the base in the low half, the delta in the high.
  std::array<std::array<uint32_t, 3>, kPwlSegments> pwl{};
  // Changes whenever the guest's ramps or the picture settings do.
  uint64_t version = 0;
};

// All four are called on the thread "GPU Commands".
using GpuDrawObserver = void (*)(void* user, const GpuDrawInfo& draw);
// Gets RB_SAMPLE_COUNT_ADDR as the guest wrote it; false leaves the answer to the fake count.
using GpuOcclusionQueryResolver = bool (*)(void* user, uint32_t guest_address, uint64_t* samples);
// Called before each signal that the guest can observe, which waits until it returns.
using GpuSignalGate = void (*)(void* user);
using GpuSwapObserver = void (*)(void* user, uint64_t executed);

// The console GPU. The owner calls the two set-up operations and Shutdown from one thread; the
// others may be called from any thread in between. The order of the operations is part of the
// plug-in's interface version.
class IGraphicsSystem {
 public:
  virtual ~IGraphicsSystem() = default;

  // Optional, and before SetupGuestGpu: creates the provider and the presenter.
  virtual bool SetupPresentation(ui::WindowedAppContext* app_context) = 0;
  // Maps the registers and starts the command processor and the vertical blanks.
  virtual bool SetupGuestGpu(KernelState* kernel_state) = 0;
  virtual bool has_presentation() const = 0;
  // Both are null with the null backend, and the presenter also without presentation.
  virtual ui::GraphicsProvider* provider() const = 0;
  virtual ui::Presenter* presenter() const = 0;

  // The guest routine is called with (graphics::InterruptSource, user_data); 0 removes it.
  virtual void SetInterruptCallback(uint32_t guest_routine, uint32_t user_data) = 0;
  // The ring holds 2^size_bytes_log2 bytes. Both of its pointers count words and restart at 0.
  virtual void InitializeRingBuffer(uint32_t physical_address, uint32_t size_bytes_log2) = 0;
  // The read pointer is stored there, big-endian, after each run of packets; 0 stops that.
  virtual void EnableReadPointerWriteBack(uint32_t physical_address) = 0;

  // For the native renderer. Those that return a bool give false without a command processor.
  // A null function removes a callback; a call that is under way may still finish.
  virtual bool SetDrawObserver(GpuDrawObserver observer, void* user) = 0;
  // Off: packets, signals and swaps still run, but the backend draws nothing.
  virtual bool SetHostRendering(bool on) = 0;
  virtual bool SetOcclusionQueryResolver(GpuOcclusionQueryResolver resolver, void* user) = 0;
  virtual bool SetSignalGate(GpuSignalGate gate, void* user) = 0;
  // The guest has written a swap packet.
  virtual void NoteSwapIssued() = 0;
  // Always writes both counts.
  virtual bool GetSwapCounts(uint64_t& issued, uint64_t& executed) const = 0;
  virtual bool SetSwapObserver(GpuSwapObserver observer, void* user) = 0;
  virtual bool GetGammaRamp(GammaRamp& ramp) = 0;

  // Loads and from then on extends the title's stored shaders, if the flag store_shaders is on.
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;
  // Ends the threads. Must precede the end of the kernel state; further calls do nothing.
  virtual void Shutdown() = 0;
  virtual std::string name() const = 0;
  virtual void ClearCaches() = 0;
  virtual void InvalidateGpuMemory() = 0;
};

inline constexpr uint32_t kGpuPluginAbiVersion = 5;

}  // namespace qor::system

// The plug-in's exports, which its users look up by these names.
extern "C" {

// Returns kGpuPluginAbiVersion as the plug-in was built with it.
uint32_t qor_gpu_abi_version();

// `backend` is "any", "vulkan" or "null". Null for another backend; the caller deletes the result.
qor::system::IGraphicsSystem* qor_gpu_create(const char* backend);

// Any pointer may be null.
void qor_gpu_shader_storage_progress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                                     uint32_t* finished);

}  // extern "C"
