#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qor/graphics/shader/translator.h"
#include "qor/graphics/spirv/features.h"
#include "qor/graphics/spirv/modification.h"
#include "qor/graphics/spirv/spirv_shader.h"
#include "qor/graphics/spirv/system_constants.h"

namespace qor::graphics {

namespace spirv {
struct Context;
}

// Translates analysed guest shaders into SPIR-V modules with one entry point, "main". Blending,
// formats, tests and sample counts are read from the system constants, so only the modification key
// calls for another translation. One translator serves many shaders, on one thread at a time.
class SpirvShaderTranslator : public ShaderTranslator {
 public:
  using Features = SpirvFeatures;
  using Modification = SpirvModification;

  explicit SpirvShaderTranslator(const SpirvTranslatorConfig& config);
  // The float scales are the integer ones.
  SpirvShaderTranslator(const Features& features, bool native_2x_msaa_with_attachments,
                        bool native_2x_msaa_no_attachments, bool edram_fragment_shader_interlock,
                        uint32_t draw_resolution_scale_x = 1, uint32_t draw_resolution_scale_y = 1);
  ~SpirvShaderTranslator() override;

  const SpirvTranslatorConfig& config() const { return config_; }

  uint64_t GetDefaultVertexShaderModification(
      uint32_t dynamic_addressable_register_count,
      Shader::HostVertexShaderType host_vertex_shader_type =
          Shader::HostVertexShaderType::kVertex) const override;
  uint64_t GetDefaultPixelShaderModification(
      uint32_t dynamic_addressable_register_count) const override;

  // For draws without a pixel shader that still need the float24 depth conversion or the in-shader
  // depth and stencil test.
  std::vector<uint8_t> CreateDepthOnlyFragmentShader(
      Modification::DepthStencilMode mode = Modification::DepthStencilMode::kNoModifiers);

 protected:
  void Reset() override;
  uint32_t GetModificationRegisterCount() const override;
  void StartTranslation() override;
  std::vector<uint8_t> CompleteTranslation() override;
  void PostTranslation() override;

  void ProcessLabel(uint32_t cf_index) override;
  void ProcessExecInstructionBegin(const ParsedExecInstruction& exec) override;
  void ProcessExecInstructionEnd(const ParsedExecInstruction& exec) override;
  void ProcessLoopStartInstruction(const ParsedLoopStartInstruction& loop) override;
  void ProcessLoopEndInstruction(const ParsedLoopEndInstruction& loop) override;
  void ProcessCallInstruction(const ParsedCallInstruction& call) override;
  void ProcessJumpInstruction(const ParsedJumpInstruction& jump) override;
  void ProcessAllocInstruction(const ParsedAllocInstruction& alloc, uint8_t pending_eM) override;
  void ProcessVertexFetchInstruction(const ParsedVertexFetchInstruction& fetch) override;
  void ProcessTextureFetchInstruction(const ParsedTextureFetchInstruction& fetch) override;
  void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t pending_eM) override;

 private:
  const SpirvTranslatorConfig config_;
  bool depth_only_fragment_shader_ = false;
  // Exists while a translation is in progress.
  std::unique_ptr<spirv::Context> context_;
};

}  // namespace qor::graphics
