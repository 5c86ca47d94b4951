#pragma once

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qor/base/string_buffer.h"
#include "qor/graphics/command/callback_slot.h"
#include "qor/graphics/command/gamma_ramps.h"
#include "qor/graphics/command/ring_reader.h"
#include "qor/graphics/guest/packets.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/sample_counts.h"
#include "qor/system/graphics_system.h"

namespace qor::memory {
class Memory;
}  // namespace qor::memory

namespace qor::graphics {

class GraphicsSystem;
class Shader;

// Runs the guest's ring buffer on the thread "GPU Commands": keeps the registers, gives the guest
// its signals, and hands shaders, draws and swaps to the backend that derives from it.
//
// Owned by the graphics system, which calls Shutdown before it destroys it. The public operations
// that are not virtual may be called from any thread; everything else runs on the processor's.
class CommandProcessor {
 public:
  enum class SwapPostEffect : uint32_t { kNone = 0, kFxaa = 1, kFxaaExtreme = 2 };
  enum class ReadbackResolveMode : uint32_t { kDisabled = 0, kFast = 1, kSome = 2, kFull = 3 };

  struct IndexBufferInfo {
    xenos::IndexFormat format = xenos::IndexFormat::kInt16;
    xenos::Endian endianness = xenos::Endian::kNoSwap;
    uint32_t count = 0;
    uint32_t guest_base = 0;
    // In bytes.
    uint32_t length = 0;
  };

  CommandProcessor(GraphicsSystem* graphics_system, system::KernelState* kernel_state);
  CommandProcessor(const CommandProcessor&) = delete;
  CommandProcessor& operator=(const CommandProcessor&) = delete;
  virtual ~CommandProcessor();

  // These two start and end the thread, from the owner's. Shutdown ends any wait of the guest's.
  virtual bool Initialize();
  virtual void Shutdown();

  virtual void ClearCaches() {}
  virtual void InvalidateGpuMemory() {}
  virtual void IssueSwap(uint32_t front_buffer_address, uint32_t width, uint32_t height) = 0;
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) {}

  // Runs `call` on the processor's thread between two packets, before any packet that is submitted
  // later. A call that shutdown overtakes is destroyed without being run.
  void CallInThread(std::function<void()> call);

  // Drops whatever is left of the previous ring. A ring outside guest memory is refused.
  void InitializeRingBuffer(uint32_t physical_address, uint32_t size_bytes_log2);
  void EnableReadPointerWriteBack(uint32_t physical_address);
  void UpdateWritePointer(uint32_t word_position);

  // The guest's own accesses to the register window. Control registers, those below the context
  // registers, take a write at once and the others in order with the packets.
  uint32_t ReadRegister(uint32_t index);
  void WriteWindowRegister(uint32_t index, uint32_t value);
  void NoteVerticalBlank() { ++vertical_blank_count_; }

  // See system::IGraphicsSystem.
  void SetHostRendering(bool on) { host_rendering_ = on; }
  void SetDrawObserver(system::GpuDrawObserver observer, void* user) {
    draw_observer_.Set(observer, user);
  }
  void SetOcclusionQueryResolver(system::GpuOcclusionQueryResolver resolver, void* user) {
    occlusion_query_resolver_.Set(resolver, user);
  }
  void SetSignalGate(system::GpuSignalGate gate, void* user) { signal_gate_.Set(gate, user); }
  void SetSwapObserver(system::GpuSwapObserver observer, void* user) {
    swap_observer_.Set(observer, user);
  }
  uint64_t executed_swap_count() const { return executed_swap_count_; }
  void GetGammaRamp(system::GammaRamp& ramp);

 protected:
  // The first and the last thing on the thread. A failed set-up is fatal.
  virtual bool SetupContext() = 0;
  virtual void ShutdownContext() = 0;

  // The first two get existing registers only; `words` are big-endian.
  virtual void WriteRegister(uint32_t index, uint32_t value);
  virtual void WriteRegistersFromMem(uint32_t first, const uint32_t* words, uint32_t count);
  virtual void WriteRegisterRangeFromRing(RingReader& ring, uint32_t first, uint32_t count);
  virtual void OnGammaRamp256EntryTableValueWritten() {}
  virtual void OnGammaRampPWLValueWritten() {}

  // The guest waits for the memory that it named in the coherency registers.
  virtual void MakeCoherent();
  // Around the time in which the thread sleeps, for more packets or for a condition.
  virtual void PrepareForWait() {}
  virtual void ReturnFromWait() {}
  virtual void OnPrimaryBufferEnd() {}

  // Called with at least one word in `payload`, and past the signal gate. False stops the buffer.
  virtual bool ExecutePacketType3_EVENT_WRITE_ZPD(RingReader& payload, uint32_t header,
                                                  uint32_t word_count);

  // The backend owns the shader and keeps it until ShutdownContext. `words` are big-endian.
  virtual Shader* LoadShader(xenos::ShaderType type, uint32_t guest_address, const uint32_t* words,
                             uint32_t word_count) = 0;
  // Not called while host rendering is off. `index_buffer` is null without indexes from memory.
  virtual bool IssueDraw(xenos::PrimitiveType primitive_type, uint32_t index_count,
                         const IndexBufferInfo* index_buffer, bool major_mode_explicit) = 0;
  // For IssueDraw to call in the copy mode.
  virtual bool IssueCopy() = 0;

  // The last that the guest loaded; null before that.
  Shader* active_vertex_shader() const { return active_vertex_shader_; }
  Shader* active_pixel_shader() const { return active_pixel_shader_; }
  bool host_rendering() const { return host_rendering_; }
  // The flag swap_post_effect as it stood when the current swap began.
  SwapPostEffect swap_post_effect() const { return swap_post_effect_; }

  // A backend's own flag, once it is set away from its default, overrides readback_memexport.
  void SetBackendReadbackMemexportFlag(std::string name) {
    backend_readback_memexport_flag_ = std::move(name);
  }
  bool IsReadbackMemexportEnabled(bool backend_flag_value) const;
  // `legacy` asks for the fast mode as long as readback_resolve keeps its default.
  ReadbackResolveMode GetReadbackResolveMode(bool legacy) const;

  // Takes over the picture settings; true when they differ from those of the last call.
  bool UpdatePictureAdjust();
  // The 256 table entries or the 128 x 3 segments with those settings applied. Valid until the
  // next call.
  const uint32_t* adjusted_gamma_ramp(bool pwl);

  // Takes the first payload word of an event packet.
  void WriteEventInitiator(uint32_t word);
  // The record at that value of RB_SAMPLE_COUNT_ADDR; null when it passes the end of memory.
  xenos::SampleCounts* TranslateSampleCounts(uint32_t guest_address) const;
  // Clears the record, and gives the end of a query query_occlusion_fake_sample_count samples.
  // Leaves it alone when that count is negative.
  static void AnswerWithFakeSampleCount(xenos::SampleCounts& counts);

  GraphicsSystem* const graphics_system_;
  system::KernelState* const kernel_state_;
  memory::Memory* const memory_;
  RegisterFile register_file_;

 private:
  // What follows a packet.
  enum class Flow {
    kContinue,
    kStopBuffer,
    // Also leave the indirect buffers that called this one.
    kReturnToRing,
  };

  // What a WAIT_REG_MEM or COND_WRITE packet tests.
  struct Poll {
    static Poll Read(RingReader& payload);

    uint32_t control;
    uint32_t location;
    uint32_t reference;
    uint32_t mask;
  };

  // The thread and the ring: command_processor.cc.
  void WorkerThreadMain();
  uint32_t CatchUpWithGuest();
  void RunPendingCalls();
  bool HasWork() const;
  void WaitForWork();
  void SleepAndRunCalls(std::chrono::microseconds limit);
  void ExecutePrimaryBuffer(uint32_t write_position);
  bool IsRunAbandoned() const { return ring_.was_replaced || stopping_; }

  // Parsing: packet_execution.cc.
  Flow ExecuteBuffer(RingReader buffer, uint32_t depth);
  Flow ExecutePacket(RingReader& buffer, uint32_t depth);
  Flow ExecuteCommand(pm4::Header header, uint32_t address, RingReader& payload, uint32_t depth);
  Flow ExecuteIndirectBuffer(RingReader& payload, uint32_t depth);
  void SkipUnknownOpcode(pm4::Opcode opcode, uint32_t address);
  // Null, with a warning, when the words pass the end of memory.
  const uint32_t* TranslateWords(uint32_t physical_address, uint32_t count);
  void WarnOfBadPacket(std::string_view what, uint32_t value);

  // Registers and constants: register_access.cc.
  void WriteGuestRegister(uint32_t index, uint32_t value);
  void WriteControlRegister(uint32_t index, uint32_t value);
  void WriteScratchRegister(uint32_t index, uint32_t value);
  void StoreControlRegister(uint32_t index, uint32_t value);
  void NotifyGammaRampWritten(uint32_t index);
  uint32_t CountExistingRegisters(uint32_t first, uint32_t count);
  void ExecuteRegisterRun(pm4::Header header, RingReader& payload);
  void ExecuteSetConstants(uint32_t first, RingReader& values);
  void ExecuteLoadConstants(RingReader& payload);
  void ExecuteReadModifyWrite(RingReader& payload);

  // Shaders, draws and swaps: draw_packets.cc.
  void ExecuteShaderLoad(RingReader& payload);
  void ExecuteImmediateShaderLoad(RingReader& payload);
  void ActivateShader(uint32_t type, uint32_t guest_address, std::span<const uint32_t> words);
  void ExecuteDraw(pm4::Opcode opcode, uint32_t address, RingReader& payload);
  bool ReadDrawRegisters(uint32_t address, RingReader& payload);
  bool IssueCurrentDraw();
  system::GpuDrawInfo DescribeDraw(pm4::Opcode opcode, uint32_t address, bool drawn);
  void ExecutePacketType3_YU_SWAP(RingReader& payload);

  // What the guest observes and waits for: signal_packets.cc.
  void PassSignalGate();
  std::atomic_ref<uint32_t> GuestWord(uint32_t address) const;
  void StoreGuestWord(uint32_t address, uint32_t value);
  bool Holds(const Poll& poll);
  void ExecuteWait(RingReader& payload);
  void ExecuteConditionalWrite(RingReader& payload);
  void ExecuteMemoryWrite(RingReader& payload);
  void ExecuteRegisterToMemory(RingReader& payload);
  void ExecuteEventWithValue(RingReader& payload);
  void ExecuteInterrupt();

  std::thread worker_;
  std::atomic<bool> stopping_ = false;
  std::atomic<uint32_t> write_position_ = 0;
  // The mutex guards the calls and orders the thread's falling asleep with its being woken.
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::atomic<bool> awaits_packets_ = false;
  std::deque<std::function<void()>> pending_calls_;
  std::atomic<bool> has_pending_calls_ = false;

  struct {
    // Empty until the guest sets a ring up; the size is a power of two.
    std::span<const uint32_t> words;
    uint32_t address = 0;
    uint32_t read_position = 0;
    // Since the current run of packets began.
    bool was_replaced = false;

    uint32_t Wrap(uint32_t position) const { return position & (words.size() - 1); }
    bool HasPacketsUpTo(uint32_t position) const {
      return !words.empty() && Wrap(position) != read_position;
    }
  } ring_;
  uint32_t read_pointer_write_back_ = 0;
  std::atomic<uint32_t> vertical_blank_count_ = 0;

  uint64_t bin_mask_ = UINT64_MAX;
  uint64_t bin_select_ = UINT64_MAX;
  std::bitset<pm4::kOpcodeCount> reported_opcodes_;
  uint32_t bad_packet_count_ = 0;

  Shader* active_vertex_shader_ = nullptr;
  Shader* active_pixel_shader_ = nullptr;
  // Microcode that the end of the ring cuts in two, joined.
  std::vector<uint32_t> joined_microcode_;
  string::StringBuffer analysis_text_;

  std::atomic<bool> host_rendering_ = true;
  std::atomic<uint64_t> executed_swap_count_ = 0;
  CallbackSlot<system::GpuDrawObserver> draw_observer_;
  CallbackSlot<system::GpuOcclusionQueryResolver> occlusion_query_resolver_;
  CallbackSlot<system::GpuSignalGate> signal_gate_;
  CallbackSlot<system::GpuSwapObserver> swap_observer_;

  GammaRamps gamma_ramps_;
  PictureAdjust picture_adjust_;
  system::GammaRamp backend_gamma_ramp_;
  SwapPostEffect swap_post_effect_ = SwapPostEffect::kNone;
  std::string backend_readback_memexport_flag_;
};

}  // namespace qor::graphics
