/*
 * Declares the buffers and interface variables of a module and emits the loads from its constant
 * blocks. Tables of BlockMember describe the blocks, and DeclareUniformBlock turns such a table
 * into a decorated struct type and a descriptor. DeclareResources has to run before the load
 * functions, which go through the pointers it leaves in the context; the flag functions also need
 * the flags word that main loads at its start. Declared variables are gathered in main_interface
 * for the entry point.
 */
#include "qor/graphics/spirv/resources.h"

#include <bit>
#include <cstddef>
#include <span>
#include <vector>

#include "qor/graphics/guest/words.h"
#include "qor/graphics/spirv/export/memory_export.h"

namespace qor::graphics::spirv {
namespace {

// Uniform block layout spaces array elements at multiples of 16 bytes. The array members in these
// tables have four 32-bit components, which fill that stride exactly.
constexpr uint32_t kVectorStride = 16;
// The size of the whole fetch constant area. Vertex fetches index the same words, with their own
// number of words per constant.
constexpr uint32_t kFetchConstantWords =
    xenos::kTextureFetchConstantCount * xenos::kTextureFetchConstantWords;

// One member of a constant block; its position in the table is its member index in the SPIR-V
// struct.
struct BlockMember {
  const char* name;
  size_t offset;
  Kind kind;
  uint32_t width = 1;
  // 0 for a member that is no array.
  uint32_t array_length = 0;
};

// The name serves as both the debug name and the argument of offsetof, so the offset in the shader
// follows the C++ struct by itself. The kind, width and array length do not and must be kept in
// step by hand.
#define SYSTEM_CONSTANT(name, ...) \
  BlockMember { #name, offsetof(YuSystemConstants, name), __VA_ARGS__ }

constexpr std::array kSystemConstantMembers{
    SYSTEM_CONSTANT(flags, Kind::kUint),
    SYSTEM_CONSTANT(vertex_index_load_address, Kind::kUint),
    SYSTEM_CONSTANT(vertex_index_endian, Kind::kUint),
    SYSTEM_CONSTANT(line_loop_closing_index, Kind::kUint),
    SYSTEM_CONSTANT(vertex_base_index, Kind::kInt),
    SYSTEM_CONSTANT(vertex_index_reset, Kind::kUint),
    SYSTEM_CONSTANT(compute_memexport_vertex_count, Kind::kUint),
    SYSTEM_CONSTANT(user_clip_planes, Kind::kFloat, 4, 6),
    SYSTEM_CONSTANT(vertex_index_min, Kind::kUint),
    SYSTEM_CONSTANT(vertex_index_max, Kind::kUint),
    SYSTEM_CONSTANT(ndc_scale, Kind::kFloat, 3),
    SYSTEM_CONSTANT(point_vertex_diameter_min, Kind::kFloat),
    SYSTEM_CONSTANT(ndc_offset, Kind::kFloat, 3),
    SYSTEM_CONSTANT(point_vertex_diameter_max, Kind::kFloat),
    SYSTEM_CONSTANT(point_constant_diameter, Kind::kFloat, 2),
    SYSTEM_CONSTANT(point_screen_diameter_to_ndc_radius, Kind::kFloat, 2),
    SYSTEM_CONSTANT(textures_resolution_scaled, Kind::kUint),
    SYSTEM_CONSTANT(texture_swizzled_signs, Kind::kUint, 4, 2),
    SYSTEM_CONSTANT(texture_swizzles, Kind::kUint, 4, 4),
    SYSTEM_CONSTANT(alpha_test_reference, Kind::kFloat),
    SYSTEM_CONSTANT(alpha_to_mask, Kind::kUint),
    SYSTEM_CONSTANT(edram_32bpp_tile_pitch_dwords_scaled, Kind::kUint),
    SYSTEM_CONSTANT(edram_depth_base_dwords_scaled, Kind::kUint),
    SYSTEM_CONSTANT(color_exp_bias, Kind::kFloat, 4),
    SYSTEM_CONSTANT(edram_poly_offset_front_scale, Kind::kFloat),
    SYSTEM_CONSTANT(edram_poly_offset_back_scale, Kind::kFloat),
    SYSTEM_CONSTANT(edram_poly_offset_front_offset, Kind::kFloat),
    SYSTEM_CONSTANT(edram_poly_offset_back_offset, Kind::kFloat),
    SYSTEM_CONSTANT(edram_stencil_front, Kind::kUint, 2),
    SYSTEM_CONSTANT(edram_stencil_back, Kind::kUint, 2),
    SYSTEM_CONSTANT(edram_rt_base_dwords_scaled, Kind::kUint, 4),
    SYSTEM_CONSTANT(edram_rt_format_flags, Kind::kUint, 4),
    SYSTEM_CONSTANT(edram_rt_blend_factors_ops, Kind::kUint, 4),
    SYSTEM_CONSTANT(edram_rt_keep_mask, Kind::kUint, 4, 2),
    SYSTEM_CONSTANT(edram_rt_clamp, Kind::kFloat, 4, 4),
    SYSTEM_CONSTANT(edram_blend_constant, Kind::kFloat, 4),
};
// Compares the counts alone; the entries must also stand in the order of SystemConstant.
static_assert(kSystemConstantMembers.size() == static_cast<size_t>(SystemConstant::kCount));

#undef SYSTEM_CONSTANT

// LoadBoolConstant and LoadLoopConstant address these members as 0 and 1, so the order is fixed.
// The sizes allow for 8 * 32 = 256 bool constants and 32 loop constants.
constexpr std::array kBoolLoopMembers{
    BlockMember{"bool_constants", offsetof(YuBoolLoopConstants, bool_constants), Kind::kUint, 4, 2},
    BlockMember{"loop_constants", offsetof(YuBoolLoopConstants, loop_constants), Kind::kUint, 4, 8},
};

constexpr std::array kFetchMembers{
    BlockMember{"fetch_constants", 0, Kind::kUint, 4, kFetchConstantWords / 4},
};

Pointer DeclareUniformBlock(Context& ctx, const char* type_name, const char* name, uint32_t binding,
                            std::span<const BlockMember> members) {
  SpirvBuilder& builder = ctx.builder;
  std::vector<spv::Id> member_types;
  for (const BlockMember& member : members) {
    const spv::Id type = MakeType(builder, member.kind, member.width);
    // A distinct array type keeps the stride decoration off other arrays of the same element and
    // length, such as the guest registers.
    member_types.push_back(
        member.array_length == 0
            ? type
            : builder.makeDistinctArrayType(type, member.array_length, kVectorStride));
  }
  const spv::Id block = builder.makeStructType(member_types, type_name);
  for (uint32_t i = 0; i < members.size(); ++i) {
    builder.addMemberName(block, static_cast<int>(i), members[i].name);
    builder.addMemberDecoration(block, i, spv::DecorationOffset,
                                static_cast<int>(members[i].offset));
  }
  // A uniform block is read-only by nature, but a storage buffer has to be marked so, member by
  // member.
  if (ctx.features.constants_in_storage_buffers) {
    for (uint32_t i = 0; i < members.size(); ++i) {
      builder.addMemberDecoration(block, i, spv::DecorationNonWritable);
    }
  }
  builder.addDecoration(block, ConstantsBlockDecoration(ctx.features));
  return DeclareDescriptor(ctx, ConstantsStorageClass(ctx.features), block, name, kSetConstants,
                           binding);
}

// The StorageBuffer class is core from SPIR-V 1.3. Before that, a storage buffer is a Uniform
// variable whose block carries BufferBlock, so the decoration and the storage class must both be
// chosen by this test.
bool HasStorageBufferClass(const Context& ctx) { return ctx.features.spirv_version >= kSpirv1_3; }

// A buffer whose only member is an array of words.
spv::Id MakeWordBufferType(Context& ctx, const char* type_name, const char* member_name) {
  SpirvBuilder& builder = ctx.builder;
  const spv::Id words = builder.makeRuntimeArray(MakeType(builder, Kind::kUint));
  builder.addDecoration(words, spv::DecorationArrayStride, sizeof(uint32_t));
  const spv::Id block = builder.makeStructType({words}, type_name);
  builder.addMemberName(block, 0, member_name);
  // Promises that the buffer is not reached through another variable, so shared memory and EDRAM
  // must not be bound to overlapping ranges.
  builder.addMemberDecoration(block, 0, spv::DecorationRestrict);
  builder.addMemberDecoration(block, 0, spv::DecorationOffset, 0);
  builder.addDecoration(
      block, HasStorageBufferClass(ctx) ? spv::DecorationBlock : spv::DecorationBufferBlock);
  return block;
}

Pointer DeclareStorageBuffer(Context& ctx, spv::Id type, const char* name, uint32_t binding) {
  const spv::StorageClass storage_class =
      HasStorageBufferClass(ctx) ? spv::StorageClassStorageBuffer : spv::StorageClassUniform;
  return DeclareDescriptor(ctx, storage_class, type, name, kSetSharedMemoryAndEdram, binding);
}

Pointer DeclareSharedMemory(Context& ctx) {
  spv::Id type = MakeWordBufferType(ctx, "YuSharedMemory", "shared_memory");
  // Without this mark, Vulkan demands the device feature for stores in vertex or fragment stages
  // even of a shader that only reads. It goes on the struct, so it must come before the type is
  // wrapped in an array.
  if (!ExportsMemory(ctx)) ctx.builder.addMemberDecoration(type, 0, spv::DecorationNonWritable);
  const uint32_t count = GetSharedMemoryBindingCount(ctx.features.max_storage_buffer_range);
  // A device whose storage buffer range is too small sees the memory as several buffers. Accesses
  // then need one more index, to choose the buffer.
  if (count > 1) type = ctx.builder.makeDistinctArrayType(type, count);
  return DeclareStorageBuffer(ctx, type, "yu_shared_memory", kBindingSharedMemory);
}

Pointer DeclareEdram(Context& ctx) {
  const spv::Id type = MakeWordBufferType(ctx, "YuEdram", "edram");
  // Makes the writes of one invocation visible to those that the interlock lets in after it.
  ctx.builder.addMemberDecoration(type, 0, spv::DecorationCoherent);
  return DeclareStorageBuffer(ctx, type, "yu_edram", kBindingEdram);
}

void DeclareGuestConstants(Context& ctx) {
  Resources& resources = ctx.resources;
  // With no float constants the block is left out and its pointer stays unset; LoadOperandStorage
  // checks the same count.
  if (const uint32_t count = ctx.shader.constant_register_map().float_count; count != 0) {
    resources.float_constants = DeclareUniformBlock(
        ctx, "YuFloatConstants", "yu_uniform_float_constants",
        ctx.is_pixel_shader() ? kBindingPixelFloatConstants : kBindingVertexFloatConstants,
        std::array{BlockMember{"float_constants", 0, Kind::kFloat, 4, count}});
  }
  resources.bool_loop_constants =
      DeclareUniformBlock(ctx, "YuBoolLoopConstants", "yu_uniform_bool_loop_constants",
                          kBindingBoolLoopConstants, kBoolLoopMembers);
  resources.fetch_constants = DeclareUniformBlock(
      ctx, "YuFetchConstants", "yu_uniform_fetch_constants", kBindingFetchConstants, kFetchMembers);
}

// Words are addressed through four-component vectors: word 13 is component 1 of vector 3.
Value LoadWord(const Pointer& vectors, uint32_t word) { return vectors[word / 4][word % 4].Load(); }

// `field` has all the bits of one field set.
Value ExtractFlagField(const Context& ctx, SystemFlags field) {
  // The mask supplies both position and width: 0b11100 gives offset 2 and 3 bits. Its bits must be
  // contiguous and not all zero.
  const uint32_t mask = ToWord(field);
  return ExtractBits(ctx.resources.main_system_constant_flags, std::countr_zero(mask),
                     std::popcount(mask));
}

}  // namespace

void DeclareResources(Context& ctx) {
  ctx.resources.system_constants =
      DeclareUniformBlock(ctx, "YuSystemConstants", "yu_uniform_system_constants",
                          kBindingSystemConstants, kSystemConstantMembers);
  // The depth-only shader runs no guest program, so it needs neither guest constants nor shared
  // memory.
  if (!ctx.depth_only_fragment_shader) {
    DeclareGuestConstants(ctx);
    ctx.resources.shared_memory = DeclareSharedMemory(ctx);
  }
  if (ctx.is_pixel_shader() && ctx.config.edram_fragment_shader_interlock) {
    ctx.resources.edram = DeclareEdram(ctx);
  }
}

Pointer DeclareDescriptor(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                          const char* name, uint32_t set, std::optional<uint32_t> binding) {
  SpirvBuilder& builder = ctx.builder;
  const spv::Id variable = builder.createVariable(spv::NoPrecision, storage_class, type, name);
  builder.addDecoration(variable, spv::DecorationDescriptorSet, static_cast<int>(set));
  // Samplers may come without a number and get it from NumberSamplerBindings once the module is
  // being completed.
  if (binding) builder.addDecoration(variable, spv::DecorationBinding, static_cast<int>(*binding));
  // Earlier versions allow only inputs and outputs in the list.
  if (ctx.features.spirv_version >= kSpirv1_4) ctx.main_interface.push_back(variable);
  return {builder, variable};
}

Pointer DeclareInterface(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                         const char* name) {
  const spv::Id variable = ctx.builder.createVariable(spv::NoPrecision, storage_class, type, name);
  // Inputs and outputs belong in the entry point's list in every SPIR-V version, so there is no
  // version test as for descriptors.
  ctx.main_interface.push_back(variable);
  return {ctx.builder, variable};
}

Pointer DeclareAtLocation(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                          const char* name, uint32_t location) {
  const Pointer pointer = DeclareInterface(ctx, storage_class, type, name);
  ctx.builder.addDecoration(pointer.variable(), spv::DecorationLocation,
                            static_cast<int>(location));
  if (storage_class == spv::StorageClassOutput) {
    // Lets different modules that compute an output by the same operations arrive at the same
    // value.
    ctx.builder.addDecoration(pointer.variable(), spv::DecorationInvariant);
  }
  return pointer;
}

// Unlike DeclareAtLocation, this does not mark outputs invariant; a caller that needs that has to
// add the decoration.
Pointer DeclareBuiltIn(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                       const char* name, spv::BuiltIn built_in) {
  const Pointer pointer = DeclareInterface(ctx, storage_class, type, name);
  ctx.builder.addDecoration(pointer.variable(), spv::DecorationBuiltIn, built_in);
  return pointer;
}

// For members that are arrays of four-component vectors: word 5 of texture_swizzles is component 1
// of its element 1.
Value LoadSystemConstantWord(const Context& ctx, SystemConstant member, uint32_t word) {
  return LoadWord(SystemConstantPointer(ctx, member), word);
}

// Tests the flags value that BeginMain loaded, so it emits no further load and can be used only
// once main has begun.
Value HasFlag(const Context& ctx, SystemFlags flags) {
  return HasBits(ctx.resources.main_system_constant_flags, ToWord(flags));
}

Value LoadMsaaSamplesFromFlags(const Context& ctx) {
  // The value 0b11 is no sample count here; it sets both bits of the field to serve as the mask.
  return ExtractFlagField(ctx, SystemFlags{.msaa_samples = xenos::MsaaSamples{0b11}});
}

Value LoadAlphaTestFunction(const Context& ctx) {
  // kAlways has all three comparison bits set, which makes it the mask of the whole field.
  return ExtractFlagField(ctx, SystemFlags{.alpha_test_function = xenos::CompareFunction::kAlways});
}

Value LoadDepthFunction(const Context& ctx) {
  return ExtractFlagField(ctx, SystemFlags{.fsi_depth_function = xenos::CompareFunction::kAlways});
}

Value LoadBoolConstant(const Context& ctx, uint32_t index) {
  // Index 37 is bit 5 of word 1.
  return HasBits(LoadWord(ctx.resources.bool_loop_constants[0], index / 32), 1u << (index % 32));
}

Value LoadLoopConstant(const Context& ctx, uint32_t index) {
  // Each loop constant takes one word: index 6 is component 2 of vector 1.
  return LoadWord(ctx.resources.bool_loop_constants[1], index);
}

Value LoadFetchConstantWord(Context& ctx, uint32_t word) {
  // The word number is known during translation, so one past the end becomes a constant 0 and no
  // load is emitted.
  if (word >= kFetchConstantWords) return Uint(ctx.builder, 0);
  const Pointer vectors = ctx.resources.fetch_constants[0];
  if (ctx.config.features.static_fetch_constant_indexes) return LoadWord(vectors, word);
  // Adding a value read at run time keeps the index from being a constant. It selects the right
  // vector only while these two flag bits are zero in the system constants.
  const Value zero = ExtractFlagField(ctx, SystemFlags{.unused = 3});
  return vectors[zero + word / 4][word % 4].Load();
}

}  // namespace qor::graphics::spirv
