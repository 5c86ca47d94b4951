/*
 * Turns SPIR-V words into a Shader and lists, by reflection with SPIRV-Cross, the resources that
 * its entry point uses. RenderDevice::CreateShader builds the object and returns it only if
 * Reflect succeeds. Reflect checks the entry point, then walks the lists of resources by kind and
 * has Describe turn each find into a record. Bound resources also get the word offsets of their
 * set and binding numbers, so these can be changed without reflecting again.
 */
#include "prismark/gfx/shader.h"

#include <algorithm>
#include <spirv_cross/spirv_cross.hpp>

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {
namespace {

using spirv_cross::Compiler;
using spirv_cross::ShaderResources;
using spirv_cross::SPIRType;

// The order here is also the order of the finished shader's resources().
constexpr std::array kResourceLists{
    std::pair{&ShaderResources::uniform_buffers, VariableType::kUniformBlock},
    std::pair{&ShaderResources::storage_buffers, VariableType::kStorageBlock},
    std::pair{&ShaderResources::push_constant_buffers, VariableType::kPushConstants},
    std::pair{&ShaderResources::separate_images, VariableType::kTexture},
    std::pair{&ShaderResources::sampled_images, VariableType::kTextureWithSampler},
    std::pair{&ShaderResources::storage_images, VariableType::kStorageImage},
    std::pair{&ShaderResources::separate_samplers, VariableType::kSampler},
};

// kModels is indexed by the stage and must follow the order of ShaderStage. A module with two
// entry points is refused, even if one of them would fit.
bool HasMain(const Compiler& module, ShaderStage stage) {
  constexpr std::array kModels{spv::ExecutionModelVertex, spv::ExecutionModelFragment,
                               spv::ExecutionModelGLCompute};
  const auto entries = module.get_entry_points_and_stages();
  return entries.size() == 1 && entries[0].name == "main" &&
         entries[0].execution_model == kModels[static_cast<size_t>(stage)];
}

void DescribeImage(const Compiler& module, const SPIRType& type, ShaderResource& resource) {
  if (type.image.dim == spv::Dim3D) {
    resource.shape = VK_IMAGE_VIEW_TYPE_3D;
  } else if (type.image.dim == spv::DimCube) {
    resource.shape = VK_IMAGE_VIEW_TYPE_CUBE;
  } else if (type.image.arrayed) {
    resource.shape = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  }
  resource.multisampled = type.image.ms;
  const auto component = module.get_type(type.image.type).basetype;
  resource.integer = component == SPIRType::UInt || component == SPIRType::Int;
}

// Empty for a resource without a binding number or with an unbounded array.
std::optional<ShaderResource> Describe(const Compiler& module, const spirv_cross::Resource& found,
                                       VariableType kind) {
  const SPIRType& type = module.get_type(found.type_id);
  ShaderResource resource{.name = module.get_name(found.id), .type = kind};
  // A block whose type has no name keeps the variable's name.
  if (type.basetype == SPIRType::Struct && !module.get_name(found.base_type_id).empty()) {
    resource.name = module.get_name(found.base_type_id);
  }
  // Push constants have no set or binding number, so they must leave before the check below, which
  // would refuse them.
  if (kind == VariableType::kPushConstants) {
    resource.count =
        static_cast<uint32_t>(module.get_declared_struct_size(module.get_type(found.base_type_id)));
    return resource;
  }
  // An unbounded array has size 0 here and is refused below. An array of 4 textures gives 4, while
  // a 4 by 2 array is refused for its second dimension.
  if (!type.array.empty()) resource.count = type.array[0];
  if (kind == VariableType::kStorageBlock) {
    resource.writable = !module.get_buffer_block_flags(found.id).get(spv::DecorationNonWritable);
  } else if (type.basetype == SPIRType::Image || type.basetype == SPIRType::SampledImage) {
    resource.writable = kind == VariableType::kStorageImage;
    DescribeImage(module, type, resource);
  }
  // The calls do more than test: each writes a word offset into the resource, and gives false
  // where the decoration is absent.
  if (resource.count == 0 || type.array.size() > 1 ||
      !module.get_binary_offset_for_decoration(found.id, spv::DecorationDescriptorSet,
                                               resource.set_word) ||
      !module.get_binary_offset_for_decoration(found.id, spv::DecorationBinding,
                                               resource.binding_word)) {
    return std::nullopt;
  }
  return resource;
}

}  // namespace

Ref<Shader> RenderDevice::CreateShader(std::string_view name, ShaderStage stage,
                                       std::span<const uint32_t> spirv) {
  if (spirv.empty()) return nullptr;
  Ref<Shader> shader = new Shader(&backend(), name, stage, spirv);
  return shader->Reflect() ? shader : nullptr;
}

// SPIRV-Cross reports a malformed module by throwing, so the try block around the whole body turns
// that into a refusal.
bool Shader::Reflect() try {
  const Compiler module(words_.data(), words_.size());
  if (!HasMain(module, stage_)) {
    return backend().Refuse(name(), "the entry point is not \"main\" of this stage");
  }
  // Variables that the entry point never touches are left out, so a declared but unused binding
  // does not show up.
  const ShaderResources used = module.get_shader_resources(module.get_active_interface_variables());
  for (const auto& [list, kind] : kResourceLists) {
    for (const spirv_cross::Resource& found : used.*list) {
      auto resource = Describe(module, found, kind);
      if (!resource) return backend().Refuse(name(), found.name + " cannot be bound");
      resources_.push_back(std::move(*resource));
    }
  }
  return true;
} catch (const std::exception& error) {
  return backend().Refuse(name(), error.what());
}

}  // namespace prismark::gfx
