#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/submissions.h"

namespace qor::graphics::vulkan {

// Draws and presents the guest's work with Vulkan. It only routes the base's calls: the parts that
// do the work exist from SetupContext to ShutdownContext, on the "GPU Commands" thread.
class VulkanCommandProcessor final : public CommandProcessor, private Submissions::Observer {
 public:
  // The device outlives the processor.
  VulkanCommandProcessor(GraphicsSystem* graphics_system, system::KernelState* kernel_state,
                         const VulkanDevice& device);
  ~VulkanCommandProcessor() override;

  // Takes effect when the frame closes.
  void ClearCaches() override;
  void InvalidateGpuMemory() override;
  void IssueSwap(uint32_t front_buffer_address, uint32_t width, uint32_t height) override;
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking) override;

  std::string GetWindowTitleText() const;

 protected:
  bool SetupContext() override;
  void ShutdownContext() override;

  void WriteRegister(uint32_t index, uint32_t value) override;
  void WriteRegistersFromMem(uint32_t first, const uint32_t* words, uint32_t count) override;
  void OnGammaRamp256EntryTableValueWritten() override;
  void OnGammaRampPWLValueWritten() override;
  void OnPrimaryBufferEnd() override;
  bool ExecutePacketType3_EVENT_WRITE_ZPD(RingReader& payload, uint32_t header,
                                          uint32_t word_count) override;

  Shader* LoadShader(xenos::ShaderType type, uint32_t guest_address, const uint32_t* words,
                     uint32_t word_count) override;
  bool IssueDraw(xenos::PrimitiveType primitive_type, uint32_t index_count,
                 const IndexBufferInfo* index_buffer, bool major_mode_explicit) override;
  bool IssueCopy() override;

 private:
  struct Context;

  // False when the registers are not constants of one kind.
  bool NoteConstantsWritten(regno::Range written);
  bool CanEndSubmissionImmediately() const;

  void OnFrameClosed() override;
  void OnDeviceLost() override;

  const VulkanDevice& device_;
  std::unique_ptr<Context> context_;
  bool cache_clear_requested_ = false;
};

}  // namespace qor::graphics::vulkan
