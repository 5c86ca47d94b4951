/*
 * Adapts the shader translator's hooks to the SPIR-V emitting functions, which share one context
 * per translation. StartTranslation builds that context and opens the module, the Process hooks
 * append to it, CompleteTranslation turns it into bytes, and PostTranslation hands the binding
 * keys to the shader before dropping it. The hooks that emit code dereference the context
 * unchecked, so they have to run between StartTranslation and PostTranslation. The configuration
 * stays fixed for the translator's lifetime, while the choices for one translation come from its
 * modification key.
 */
#include "qor/graphics/spirv/translator.h"

#include "qor/graphics/spirv/alu/alu.h"
#include "qor/graphics/spirv/context.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/fetch/texture_fetch.h"
#include "qor/graphics/spirv/fetch/vertex_fetch.h"
#include "qor/graphics/spirv/module.h"

namespace qor::graphics {
namespace {

// Keeps the order of the bindings, so key i belongs to binding i. An empty list gives an empty
// result.
template <typename Key>
std::vector<Key> KeysOf(const std::vector<spirv::BoundVariable<Key>>& bindings) {
  std::vector<Key> keys;
  keys.reserve(bindings.size());
  for (const spirv::BoundVariable<Key>& binding : bindings) keys.push_back(binding.key);
  return keys;
}

}  // namespace

SpirvShaderTranslator::SpirvShaderTranslator(const SpirvTranslatorConfig& config)
    : config_(config) {}

SpirvShaderTranslator::SpirvShaderTranslator(const Features& features,
                                             bool native_2x_msaa_with_attachments,
                                             bool native_2x_msaa_no_attachments,
                                             bool edram_fragment_shader_interlock,
                                             uint32_t draw_resolution_scale_x,
                                             uint32_t draw_resolution_scale_y)
    : config_{.features = features,
              .native_2x_msaa_with_attachments = native_2x_msaa_with_attachments,
              .native_2x_msaa_no_attachments = native_2x_msaa_no_attachments,
              .edram_fragment_shader_interlock = edram_fragment_shader_interlock,
              .draw_resolution_scale_x = draw_resolution_scale_x,
              .draw_resolution_scale_y = draw_resolution_scale_y,
              .draw_resolution_scale_x_float = static_cast<float>(draw_resolution_scale_x),
              .draw_resolution_scale_y_float = static_cast<float>(draw_resolution_scale_y)} {}

SpirvShaderTranslator::~SpirvShaderTranslator() = default;

// Fields not set here keep what a fresh Modification gives them. The typed fields and the value
// are views of one key, so the packed number is ready once the fields are filled in.
uint64_t SpirvShaderTranslator::GetDefaultVertexShaderModification(
    uint32_t dynamic_addressable_register_count,
    Shader::HostVertexShaderType host_vertex_shader_type) const {
  Modification key;
  key.vertex.dynamic_addressable_register_count = dynamic_addressable_register_count;
  key.vertex.host_vertex_shader_type = host_vertex_shader_type;
  return key.value;
}

uint64_t SpirvShaderTranslator::GetDefaultPixelShaderModification(
    uint32_t dynamic_addressable_register_count) const {
  Modification key;
  key.pixel.dynamic_addressable_register_count = dynamic_addressable_register_count;
  return key.value;
}

// Runs the ordinary translation on a pixel shader with no ucode at all, so the result depends only
// on the mode, the configuration and the depth-only flag. The Shader lives on this stack frame, so
// the binary is returned by value.
std::vector<uint8_t> SpirvShaderTranslator::CreateDepthOnlyFragmentShader(
    Modification::DepthStencilMode mode) {
  Shader shader(xenos::ShaderType::kPixel, 0, nullptr, 0);
  string::StringBuffer disassembly;
  shader.AnalyzeUcode(disassembly);
  Modification key(GetDefaultPixelShaderModification(0));
  key.pixel.depth_stencil_mode = mode;
  Shader::Translation& translation = *shader.GetOrCreateTranslation(key.value);

  // StartTranslation passes this flag to the context, so it must be set before the call and
  // cleared after it. Left set, it would turn the next guest shader into a depth-only one too.
  depth_only_fragment_shader_ = true;
  TranslateAnalyzedShader(translation);
  depth_only_fragment_shader_ = false;
  return translation.translated_binary();
}

// Dropping the context here as well covers a translation that stopped before PostTranslation,
// whose state must not reach the next shader.
void SpirvShaderTranslator::Reset() {
  ShaderTranslator::Reset();
  context_.reset();
}

// The key has separate vertex and pixel layouts, so the shader type decides through which one the
// count is read.
uint32_t SpirvShaderTranslator::GetModificationRegisterCount() const {
  const Modification key(current_translation().modification());
  return is_vertex_shader() ? key.vertex.dynamic_addressable_register_count
                            : key.pixel.dynamic_addressable_register_count;
}

// The error callback captures this, which holds because the translator owns the context and
// outlives it.
void SpirvShaderTranslator::StartTranslation() {
  context_ = std::make_unique<spirv::Context>(
      config_, current_translation(), register_count(), depth_only_fragment_shader_,
      [this](const char* message, bool is_fatal) { EmitTranslationError(message, is_fatal); });
  spirv::StartModule(*context_);
}

// Leaves the context alive, since PostTranslation still reads the binding lists from it.
std::vector<uint8_t> SpirvShaderTranslator::CompleteTranslation() {
  return spirv::CompleteModule(*context_);
}

void SpirvShaderTranslator::PostTranslation() {
  auto* const shader = dynamic_cast<SpirvShader*>(&current_shader());
  // A plain Shader, such as the one in CreateDepthOnlyFragmentShader, fails the cast and gets no
  // bindings. An invalid translation publishes none either.
  if (shader && current_translation().is_valid()) {
    shader->PublishBindings(KeysOf(context_->texture_bindings), KeysOf(context_->sampler_bindings));
  }
  // Must come after publishing, because the binding lists live in the context.
  context_.reset();
}

void SpirvShaderTranslator::ProcessLabel(uint32_t cf_index) {
  spirv::ProcessLabel(*context_, cf_index);
}

void SpirvShaderTranslator::ProcessExecInstructionBegin(const ParsedExecInstruction& exec) {
  spirv::ProcessExecInstructionBegin(*context_, exec);
}

void SpirvShaderTranslator::ProcessExecInstructionEnd(const ParsedExecInstruction& exec) {
  spirv::ProcessExecInstructionEnd(*context_, exec);
}

void SpirvShaderTranslator::ProcessLoopStartInstruction(const ParsedLoopStartInstruction& loop) {
  spirv::ProcessLoopStartInstruction(*context_, loop);
}

void SpirvShaderTranslator::ProcessLoopEndInstruction(const ParsedLoopEndInstruction& loop) {
  spirv::ProcessLoopEndInstruction(*context_, loop);
}

// Emits no code for the call and reports a non-fatal error.
void SpirvShaderTranslator::ProcessCallInstruction(const ParsedCallInstruction&) {
  EmitTranslationError("call is unimplemented", /*is_fatal=*/false);
}

void SpirvShaderTranslator::ProcessJumpInstruction(const ParsedJumpInstruction& jump) {
  spirv::ProcessJumpInstruction(*context_, jump);
}

void SpirvShaderTranslator::ProcessAllocInstruction(const ParsedAllocInstruction& alloc,
                                                    uint8_t pending_eM) {
  spirv::ProcessAllocInstruction(*context_, alloc, pending_eM);
}

// Emits nothing at a point that control cannot reach, as SPIR-V allows no instruction after a
// block's terminator. The texture fetch and ALU hooks use the same guard, while the control flow
// hooks are forwarded without it.
void SpirvShaderTranslator::ProcessVertexFetchInstruction(
    const ParsedVertexFetchInstruction& fetch) {
  if (spirv::IsReachable(*context_)) spirv::ProcessVertexFetchInstruction(*context_, fetch);
}

void SpirvShaderTranslator::ProcessTextureFetchInstruction(
    const ParsedTextureFetchInstruction& fetch) {
  if (spirv::IsReachable(*context_)) spirv::ProcessTextureFetchInstruction(*context_, fetch);
}

void SpirvShaderTranslator::ProcessAluInstruction(const ParsedAluInstruction& alu,
                                                  uint8_t pending_eM) {
  if (spirv::IsReachable(*context_)) spirv::ProcessAluInstruction(*context_, alu, pending_eM);
}

}  // namespace qor::graphics
