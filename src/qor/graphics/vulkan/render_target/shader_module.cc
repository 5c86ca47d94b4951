/*
 * Assembles a SPIR-V module with a single entry point, `main`, for shaders generated at run time.
 * The constructor opens the function, the Declare methods add variables and hand back pointers to
 * them, and Finish closes the function and returns the words. Inputs and outputs are also gathered
 * in a list on the way, because the entry point has to name them and is only written at the end.
 */
#include "qor/graphics/vulkan/render_target/shader_module.h"

#include "qor/graphics/spirv/features.h"

namespace qor::graphics::vulkan {

using spirv::Kind;
using spirv::MakeType;
using spirv::Pointer;

ShaderModuleBuilder::ShaderModuleBuilder() : builder_(kSpirv1_0) {
  builder_.addCapability(spv::CapabilityShader);
  builder_.setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);
  spv::Block* entry = nullptr;
  // This also makes the entry block the place where instructions go, so code emitted from here on
  // lands in `main` until Finish leaves it.
  main_ = builder_.makeFunctionEntry(spv::NoPrecision, builder_.makeVoidType(), "main", {}, {}, {},
                                     &entry);
}

// `decoration` and `value` form one pair, such as a location and its number or BuiltIn and which
// one.
Pointer ShaderModuleBuilder::DeclareInterface(spv::StorageClass storage_class, spv::Id type,
                                              const char* name, spv::Decoration decoration,
                                              int value) {
  const spv::Id variable = builder_.createVariable(spv::NoPrecision, storage_class, type, name);
  builder_.addDecoration(variable, decoration, value);
  // Before SPIR-V 1.4 an entry point lists just its Input and Output variables, which is why
  // descriptors and push constants are not added here.
  interface_.push_back(variable);
  return {builder_, variable};
}

Pointer ShaderModuleBuilder::DeclareDescriptor(spv::StorageClass storage_class, spv::Id type,
                                               const char* name, uint32_t set, uint32_t binding) {
  const spv::Id variable = builder_.createVariable(spv::NoPrecision, storage_class, type, name);
  builder_.addDecoration(variable, spv::DecorationDescriptorSet, static_cast<int>(set));
  builder_.addDecoration(variable, spv::DecorationBinding, static_cast<int>(binding));
  return {builder_, variable};
}

Pointer ShaderModuleBuilder::DeclareImage(const char* name, Kind kind, bool is_multisampled,
                                          uint32_t set, uint32_t binding) {
  // A `sampled` of 1 means an image that is read through a sampler or a fetch, not a storage
  // image. No sampler is combined with it, which suits a descriptor of the sampled image type.
  const spv::Id type = builder_.makeImageType(MakeType(builder_, kind), spv::Dim2D, /*depth=*/false,
                                              /*arrayed=*/false, is_multisampled, /*sampled=*/1,
                                              spv::ImageFormatUnknown);
  return DeclareDescriptor(spv::StorageClassUniformConstant, type, name, set, binding);
}

Pointer ShaderModuleBuilder::DeclareWordBuffer(const char* block_name, const char* member_name,
                                               const char* name, uint32_t width,
                                               spv::Decoration access, uint32_t set) {
  const spv::Id array = builder_.makeRuntimeArray(MakeType(builder_, Kind::kUint, width));
  // Runtime arrays need an explicit stride. Elements are vectors of `width` 32-bit words, so a
  // width of 4 gives 16 bytes.
  builder_.addDecoration(array, spv::DecorationArrayStride,
                         static_cast<int>(width * sizeof(uint32_t)));
  const spv::Id block = builder_.makeStructType({array}, block_name);
  builder_.addMemberName(block, 0, member_name);
  builder_.addMemberDecoration(block, 0, access);
  builder_.addMemberDecoration(block, 0, spv::DecorationOffset, 0);
  // BufferBlock with the Uniform class is how SPIR-V 1.0 spells a storage buffer; the
  // StorageBuffer class came later.
  builder_.addDecoration(block, spv::DecorationBufferBlock);
  // The binding is fixed at 0, so each of these buffers needs a set of its own. The result already
  // points at the array inside the block, and the caller indexes elements directly.
  return DeclareDescriptor(spv::StorageClassUniform, block, name, set, 0)[0];
}

Pointer ShaderModuleBuilder::DeclarePushConstants(const char* block_name, const char* name,
                                                  std::span<const char* const> members) {
  const spv::Id block = builder_.makeStructType(
      std::vector(members.size(), MakeType(builder_, Kind::kUint)), block_name);
  // Members are single words packed without gaps, the third at byte 8, so the data pushed by the
  // host has to be laid out the same way.
  for (int i = 0; i < std::ssize(members); ++i) {
    builder_.addMemberName(block, i, members[i]);
    builder_.addMemberDecoration(block, i, spv::DecorationOffset, i * int{sizeof(uint32_t)});
  }
  builder_.addDecoration(block, spv::DecorationBlock);
  return {builder_,
          builder_.createVariable(spv::NoPrecision, spv::StorageClassPushConstant, block, name)};
}

// Call it once, after all declarations and code: a variable declared later would be missing from
// the interface, and a second call would add another entry point.
std::vector<uint32_t> ShaderModuleBuilder::Finish(spv::ExecutionModel model) {
  // Ends the open block with a return if it has no terminator yet, as SPIR-V requires one in every
  // block.
  builder_.leaveFunction();
  spv::Instruction* const entry_point = builder_.addEntryPoint(model, main_, "main");
  for (const spv::Id variable : interface_) entry_point->addIdOperand(variable);
  std::vector<uint32_t> words;
  builder_.dump(words);
  return words;
}

}  // namespace qor::graphics::vulkan
