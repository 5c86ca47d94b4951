#pragma once

#include <vulkan/vulkan_core.h>

#include <span>
#include <vector>

#include "prismark/gfx/object.h"

namespace prismark::gfx {

enum class ShaderStage : uint8_t { kVertex, kPixel, kCompute };

enum class VariableType : uint8_t {
  kUniformBlock,
  kStorageBlock,
  kPushConstants,
  kTexture,
  kTextureWithSampler,
  kStorageImage,
  kSampler,
};

// One resource that a shader's entry point uses. Blocks go by their type name, all else by the
// variable's name.
struct ShaderResource {
  std::string name{};
  VariableType type = VariableType::kUniformBlock;
  uint32_t count = 1;  // Array elements; bytes for push constants.
  bool writable = false;
  // What an image must be like.
  VkImageViewType shape = VK_IMAGE_VIEW_TYPE_2D;
  bool multisampled = false;
  bool integer = false;
  // Where the module keeps the set and binding numbers, which each pipeline assigns anew.
  uint32_t set_word = 0;
  uint32_t binding_word = 0;
};

// A reflected SPIR-V module with the entry point "main". Immutable.
class Shader final : public Object {
 public:
  ShaderStage stage() const { return stage_; }
  std::span<const uint32_t> words() const { return words_; }
  std::span<const ShaderResource> resources() const { return resources_; }

 private:
  friend class RenderDevice;

  Shader(Backend* backend, std::string_view name, ShaderStage stage,
         std::span<const uint32_t> words)
      : Object(backend, name), stage_(stage), words_(words.begin(), words.end()) {}
  bool Reflect();

  ShaderStage stage_;
  std::vector<uint32_t> words_;
  std::vector<ShaderResource> resources_;
};

}  // namespace prismark::gfx
