#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qor/graphics/spirv/builder.h"
#include "qor/graphics/spirv/value.h"

namespace qor::graphics::vulkan {

// The frame of a small generated shader: a SPIR-V 1.0 module whose "main" is open from the start,
// and to which variables are added as its body comes to need them.
class ShaderModuleBuilder {
 public:
  ShaderModuleBuilder();

  SpirvBuilder& builder() { return builder_; }

  // An input or an output.
  spirv::Pointer DeclareInterface(spv::StorageClass storage_class, spv::Id type, const char* name,
                                  spv::Decoration decoration, int value);
  // A 2D image that is fetched from.
  spirv::Pointer DeclareImage(const char* name, spirv::Kind kind, bool is_multisampled,
                              uint32_t set, uint32_t binding);
  // The block's one member: an array of `width` words an element, at binding 0. `access` is
  // NonReadable or NonWritable.
  spirv::Pointer DeclareWordBuffer(const char* block_name, const char* member_name,
                                   const char* name, uint32_t width, spv::Decoration access,
                                   uint32_t set);
  // One word for each member.
  spirv::Pointer DeclarePushConstants(const char* block_name, const char* name,
                                      std::span<const char* const> members);

  void AddExecutionMode(spv::ExecutionMode mode, int x = -1, int y = -1, int z = -1) {
    builder_.addExecutionMode(main_, mode, x, y, z);
  }
  std::vector<uint32_t> Finish(spv::ExecutionModel model);

 private:
  spirv::Pointer DeclareDescriptor(spv::StorageClass storage_class, spv::Id type, const char* name,
                                   uint32_t set, uint32_t binding);

  SpirvBuilder builder_;
  spv::Function* main_ = nullptr;
  std::vector<spv::Id> interface_;
};

}  // namespace qor::graphics::vulkan
