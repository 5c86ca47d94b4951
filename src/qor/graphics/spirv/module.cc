/*
 * Builds the frame of a SPIR-V module around the translated guest program. StartModule declares
 * the resources, opens main, emits the prologue and begins the main loop; the guest program is
 * then emitted, and CompleteModule closes the loop, adds the epilogue and writes the entry point.
 * Both functions must branch alike on the depth-only shader and on rectangle expansion, or the
 * loop would be closed without having been opened. Declarations collect their variables in
 * main_interface, which the entry point lists at the end.
 */
#include "qor/graphics/spirv/module.h"

#include <cstring>

#include "qor/graphics/spirv/backend/fragment_completion.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/float_controls.h"
#include "qor/graphics/spirv/guest_state.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/fragment.h"
#include "qor/graphics/spirv/stages/rectangle.h"
#include "qor/graphics/spirv/stages/vertex.h"

namespace qor::graphics::spirv {
namespace {

void BeginMain(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  spv::Block* entry = nullptr;
  ctx.function_main = builder.makeFunctionEntry(spv::NoPrecision, builder.makeVoidType(), "main",
                                                {}, {}, {}, &entry);
  // Loaded once in the entry block, which dominates all of main, so that every later flag test can
  // reuse the value. The system constants must be declared by then.
  ctx.resources.main_system_constant_flags = LoadSystemConstant(ctx, SystemConstant::kFlags);
}

void AddMode(Context& ctx, spv::ExecutionMode mode) {
  ctx.builder.addExecutionMode(ctx.function_main, mode);
}

void AddFragmentModes(Context& ctx) {
  AddMode(ctx, spv::ExecutionModeOriginUpperLeft);
  if (ctx.config.edram_fragment_shader_interlock) {
    // The sample interlock is preferred where the device has it. The capability and the mode must
    // be of the same kind.
    const bool per_sample = ctx.features.fragment_shader_sample_interlock;
    ctx.builder.addCapability(per_sample ? spv::CapabilityFragmentShaderSampleInterlockEXT
                                         : spv::CapabilityFragmentShaderPixelInterlockEXT);
    AddMode(ctx, per_sample ? spv::ExecutionModeSampleInterlockOrderedEXT
                            : spv::ExecutionModePixelInterlockOrderedEXT);
    // With the interlock, neither the depth modes nor early fragment tests are declared.
    return;
  }
  if (ctx.fragment.depth.exists()) {
    // Vulkan requires this mode of a shader that writes the fragment depth.
    AddMode(ctx, spv::ExecutionModeDepthReplacing);
    // Truncation can only bring the depth nearer, which lets the host keep its coarse tests.
    if (!ctx.shader.writes_depth() &&
        ctx.key.pixel.depth_stencil_mode == DepthStencilMode::kFloat24Truncating) {
      // The mode promises a depth no greater than the rasterised one. Rounding may go up and a
      // guest shader may write any depth, so neither can make that promise.
      AddMode(ctx, spv::ExecutionModeDepthLess);
    }
  }
  if (UsesEarlyFragmentTests(ctx)) AddMode(ctx, spv::ExecutionModeEarlyFragmentTests);
}

// Relies on the order of the enumeration: line domains, then triangle domains, then quads. It is
// meant for domain shaders alone, as any lower value would also give isolines.
spv::ExecutionMode GetDomainMode(HostVertexShaderType type) {
  if (type <= HostVertexShaderType::kLineDomainPatchIndexed) return spv::ExecutionModeIsolines;
  return type <= HostVertexShaderType::kTriangleDomainPatchIndexed ? spv::ExecutionModeTriangles
                                                                   : spv::ExecutionModeQuads;
}

void AddTessellationModes(Context& ctx) {
  const SpirvModification::Vertex key = ctx.key.vertex;
  AddMode(ctx, GetDomainMode(key.host_vertex_shader_type));
  AddMode(ctx, key.tessellation_mode == xenos::TessellationMode::kDiscrete
                   ? spv::ExecutionModeSpacingEqual
                   : spv::ExecutionModeSpacingFractionalEven);
  AddMode(ctx, spv::ExecutionModeVertexOrderCw);
}

// Returns the execution model that the modes belong to.
spv::ExecutionModel AddStageModes(Context& ctx) {
  if (ctx.is_pixel_shader()) {
    AddFragmentModes(ctx);
    return spv::ExecutionModelFragment;
  }
  if (ctx.is_compute_shader()) {
    // One invocation per workgroup, so a dispatch of n groups runs the shader n times.
    ctx.builder.addExecutionMode(ctx.function_main, spv::ExecutionModeLocalSize, 1, 1, 1);
    return spv::ExecutionModelGLCompute;
  }
  if (ctx.is_domain_shader()) {
    AddTessellationModes(ctx);
    return spv::ExecutionModelTessellationEvaluation;
  }
  return spv::ExecutionModelVertex;
}

// Must run after the stage's declarations: AddFragmentModes looks at whether a depth output
// exists, and the interface list has to be complete.
void AddEntryPoint(Context& ctx) {
  const spv::ExecutionModel model = AddStageModes(ctx);
  AddFloatControls(ctx.builder, ctx.function_main, ctx.features);
  spv::Instruction* const entry_point = ctx.builder.addEntryPoint(model, ctx.function_main, "main");
  for (const spv::Id variable : ctx.main_interface) entry_point->addIdOperand(variable);
}

// Samplers take the numbers after the textures: with 3 textures the first sampler gets binding 3.
// The texture list must be final by now, since one more texture would collide with that sampler.
void NumberSamplerBindings(Context& ctx) {
  auto binding = static_cast<int>(ctx.texture_bindings.size());
  for (const auto& sampler : ctx.sampler_bindings) {
    ctx.builder.addDecoration(sampler.variable.variable(), spv::DecorationBinding, binding++);
  }
}

std::vector<uint8_t> DumpModule(const SpirvBuilder& builder) {
  std::vector<uint32_t> words;
  builder.dump(words);
  std::vector<uint8_t> bytes(words.size() * sizeof(uint32_t));
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

void StartModule(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  // The Tessellation capability implies Shader, so one of the two is enough.
  builder.addCapability(ctx.is_domain_shader() ? spv::CapabilityTessellation
                                               : spv::CapabilityShader);
  builder.setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);
  // Must precede BeginMain, which already loads a system constant.
  DeclareResources(ctx);
  if (ctx.is_pixel_shader()) {
    StartFragmentShaderBeforeMain(ctx);
  } else {
    // Compute shaders take this path too, here and for the prologue in main.
    StartVertexOrTessEvalShaderBeforeMain(ctx);
  }

  BeginMain(ctx);
  // The depth-only shader has no guest program, and its test belongs to the epilogue.
  if (ctx.depth_only_fragment_shader) return;
  // These variables are declared ahead of the stage's prologue, so that it can already store to
  // them.
  DeclareGuestState(ctx);
  if (ctx.expands_rectangles()) DeclareRectangleVariables(ctx);
  if (ExportsMemory(ctx)) DeclareMemoryExportVariables(ctx);
  if (ctx.is_pixel_shader()) {
    StartFragmentShaderInMain(ctx);
  } else {
    StartVertexOrTessEvalShaderInMain(ctx);
  }
  BeginMainLoop(ctx);
}

std::vector<uint8_t> CompleteModule(Context& ctx) {
  // Mirrors the early return in StartModule: for the depth-only shader no main loop was begun.
  if (!ctx.depth_only_fragment_shader) {
    EndGuestProgram(ctx);
    // Has to stay between the end of the guest program and the end of the loop, and takes the
    // place of the ordinary vertex epilogue below.
    if (ctx.expands_rectangles()) CompleteRectangleVertex(ctx);
    EndMainLoop(ctx);
  }
  ExportToMemory(ctx, ctx.shader.memexport_data_written_before_end());
  if (ctx.is_pixel_shader()) {
    CompleteFragmentShaderInMain(ctx);
  } else if (!ctx.is_compute_shader() && !ctx.expands_rectangles()) {
    CompleteVertexOrTessEvalShaderInMain(ctx);
  }
  ctx.builder.leaveFunction();

  AddEntryPoint(ctx);
  NumberSamplerBindings(ctx);
  return DumpModule(ctx.builder);
}

}  // namespace qor::graphics::spirv
