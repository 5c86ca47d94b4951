#pragma once

// The state of one translation, which every emitting function takes. Private to the translator. A
// Pointer or a Value that the translation has no use for does not exist().

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/shader.h"
#include "qor/graphics/spirv/builder.h"
#include "qor/graphics/spirv/features.h"
#include "qor/graphics/spirv/modification.h"
#include "qor/graphics/spirv/spirv_shader.h"
#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

using HostVertexShaderType = Shader::HostVertexShaderType;
using DepthStencilMode = SpirvModification::DepthStencilMode;

inline constexpr uint32_t kMaxSamples = 4;

// The uniform blocks and storage buffers; see resources.h.
struct Resources {
  Pointer system_constants;
  Pointer float_constants;
  Pointer bool_loop_constants;
  Pointer fetch_constants;
  Pointer shared_memory;
  Pointer edram;
  // Loaded once, at the top of main.
  Value main_system_constant_flags;
};

// The registers of the guest shader core, as variables of main.
struct GuestState {
  Pointer registers;           // float4[register_count]
  Pointer predicate;           // bool
  Pointer loop_count;          // uint4: a stack with the innermost loop in x
  Pointer loop_address;        // int4: a stack of aL, likewise
  Pointer address_register;    // int: a0
  Pointer previous_scalar;     // float
  Pointer vfetch_address;      // int: in words, left by a full vertex fetch for the mini fetches
  Pointer tfetch_lod;          // float
  Pointer tfetch_gradients_h;  // float3
  Pointer tfetch_gradients_v;  // float3
};

struct VertexStage {
  // For the compute variant, the global invocation id.
  Pointer vertex_index;
  Pointer tess_coord;
  Pointer patch_control_point_indices;

  Pointer position;
  Pointer clip_distances;
  Pointer cull_distances;
  Pointer point_coordinates;
  Pointer point_size;
  // float3: the guest's export of these three.
  Pointer point_size_edge_flag_kill_vertex;
};

// A rectangle's host vertices each run the guest program for all three guest vertices.
struct RectangleExpansion {
  struct SavedOutput {
    Pointer output;
    Pointer per_guest_vertex;
  };

  Pointer guest_vertex_index;
  // The position comes first.
  std::vector<SavedOutput> saved_outputs;
};

struct FragmentStage {
  Pointer point_coordinates;
  Pointer fragment_coordinates;
  Pointer front_facing;
  Pointer sample_id;
  Pointer sample_mask_in;

  // Outputs, or variables of main when the render backend runs in the shader.
  std::array<Pointer, xenos::kMaxColorRenderTargets> colors;
  Pointer depth;
  Pointer sample_mask_out;
  // bool: set by a kill on devices that cannot demote.
  Pointer kill_pixel;
};

// The render backend in the shader.
struct Interlock {
  // uint: bit i says that this invocation wrote colour target i.
  Pointer color_written;
  // Bits 0-3: guest samples still covered. Bits 4-7: their depth and stencil write is deferred.
  Value sample_mask;
  // Of sample 0, in EDRAM words. Colour offsets count from the render target's base.
  Value depth_address;
  Value offset_32bpp;
  Value offset_64bpp;
  std::array<Value, kMaxSamples> deferred_depth_stencil;
  // Skips the guest program in quads that failed an early test entirely.
  std::optional<SpirvBuilder::IfBuilder> quad_selection;
};

struct MemoryExport {
  Pointer address;                                            // float4: eA
  std::array<Pointer, ucode::kExportDataRegisterCount> data;  // float4: eM
  // uint: bit i says that eMi was written since the last export.
  Pointer data_written;
  // bool: whether this invocation is the one that exports, where several stand for one guest's.
  Value condition;
};

// The guest program runs in a loop around a switch on its program counter; see control_flow.h.
struct ControlFlow {
  struct ExecCondition {
    ConditionType type = ConditionType::kUnconditional;
    uint32_t bool_constant_index = 0;
    bool condition = false;

    bool operator==(const ExecCondition&) const = default;
  };

  spv::Block* main_loop_header = nullptr;
  std::unique_ptr<spv::Block> main_loop_continue;
  std::unique_ptr<spv::Block> main_loop_merge;
  std::optional<SpirvBuilder::SwitchBuilder> main_switch;
  spv::Id main_loop_pc_next = spv::NoResult;
  // Pairs of a program counter value and the block that continues the loop with it.
  std::vector<spv::Id> next_pc_operands;

  // Shared by consecutive clauses and jumps on one condition.
  std::optional<SpirvBuilder::IfBuilder> exec_conditional;
  ExecCondition exec_condition;
  bool exec_predicate_written = false;
  // Shared by consecutive instructions on one predicate value.
  std::optional<SpirvBuilder::IfBuilder> predication;
  bool predication_condition = false;
};

template <typename Key>
struct BoundVariable {
  Key key;
  Pointer variable;
};

struct Context {
  using ErrorSink = std::function<void(const char* message, bool is_fatal)>;

  Context(const SpirvTranslatorConfig& config, const Shader::Translation& translation,
          uint32_t register_count, bool depth_only_fragment_shader, ErrorSink error_sink)
      : config(config),
        features(config.features),
        shader(translation.shader()),
        key(translation.modification()),
        register_count(register_count),
        depth_only_fragment_shader(depth_only_fragment_shader),
        emit_translation_error(std::move(error_sink)),
        builder(features.spirv_version) {}

  bool is_pixel_shader() const { return shader.type() == xenos::ShaderType::kPixel; }
  bool is_vertex_shader() const { return !is_pixel_shader(); }
  bool IsVertexShaderOfType(HostVertexShaderType type) const {
    return is_vertex_shader() && key.vertex.host_vertex_shader_type == type;
  }
  bool is_domain_shader() const {
    return is_vertex_shader() && Shader::IsDomain(key.vertex.host_vertex_shader_type);
  }
  bool is_compute_shader() const {
    return IsVertexShaderOfType(HostVertexShaderType::kMemExportCompute);
  }
  bool expands_points() const {
    return IsVertexShaderOfType(HostVertexShaderType::kPointListAsQuads);
  }
  bool expands_rectangles() const {
    return IsVertexShaderOfType(HostVertexShaderType::kRectangleListAsQuads);
  }

  const SpirvTranslatorConfig& config;
  const SpirvFeatures& features;
  const Shader& shader;
  const SpirvModification key;
  const uint32_t register_count;
  const bool depth_only_fragment_shader;
  const ErrorSink emit_translation_error;

  SpirvBuilder builder;
  spv::Function* function_main = nullptr;
  // The global variables that the entry point lists.
  std::vector<spv::Id> main_interface;

  Resources resources;
  GuestState guest;
  // Outputs of a vertex shader or inputs of a pixel shader, by guest interpolator.
  std::array<Pointer, xenos::kMaxInterpolators> interpolators;
  VertexStage vertex;
  RectangleExpansion rectangle;
  FragmentStage fragment;
  Interlock interlock;
  MemoryExport memexport;
  ControlFlow flow;

  // In order of first use, which is the order of their descriptor bindings. The completion of the
  // module numbers the samplers, after the images.
  std::vector<BoundVariable<SpirvShader::TextureBinding>> texture_bindings;
  std::vector<BoundVariable<SpirvShader::SamplerBinding>> sampler_bindings;
};

}  // namespace qor::graphics::spirv
