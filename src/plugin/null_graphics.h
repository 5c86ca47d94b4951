// The backend of a dedicated server: it runs the guest's command buffers and gives every signal,
// but draws nothing and needs no host GPU.
#pragma once

#include <memory>
#include <unordered_map>

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/command/graphics_system.h"
#include "qor/graphics/shader/shader.h"

namespace varnok::gpu {

class NullCommandProcessor : public qor::graphics::CommandProcessor {
 public:
  using CommandProcessor::CommandProcessor;

  void IssueSwap(uint32_t front_buffer_address, uint32_t width, uint32_t height) override {}
  // Nothing is stored, so the preparation that the menus wait for is over at once.
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool blocking) override;

 protected:
  bool SetupContext() override { return CommandProcessor::SetupContext(); }
  void ShutdownContext() override;

  qor::graphics::Shader* LoadShader(qor::graphics::xenos::ShaderType type, uint32_t guest_address,
                                    const uint32_t* words, uint32_t word_count) override;
  bool IssueDraw(qor::graphics::xenos::PrimitiveType primitive_type, uint32_t index_count,
                 const IndexBufferInfo* index_buffer, bool major_mode_explicit) override {
    return true;
  }
  bool IssueCopy() override { return true; }

 private:
  // By the hash of their microcode. Kept for the draw observer's sake.
  std::unordered_map<uint64_t, qor::graphics::Shader> shaders_;
};

class NullGraphicsSystem : public qor::graphics::GraphicsSystem {
 public:
  std::string name() const override { return "Null"; }

 protected:
  void CreateProvider(bool with_presentation) override {}
  std::unique_ptr<qor::graphics::CommandProcessor> CreateCommandProcessor() override;
  bool uses_host_gpu() const override { return false; }
};

}  // namespace varnok::gpu
