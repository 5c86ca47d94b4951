// The Vulkan format and the load shader of each guest texture format, on a given device.
#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "qor/graphics/texture/load_shaders.h"
#include "qor/graphics/texture/texture_key.h"

namespace qor::graphics::vulkan {

struct HostFormat {
  LoadShaderIndex load_shader = LoadShaderIndex::kNone;
  VkFormat format = VK_FORMAT_UNDEFINED;
  // The host keeps the guest's blocks.
  bool block_compressed = false;
  bool linear_filterable = false;

  bool exists() const { return format != VK_FORMAT_UNDEFINED; }
  // What turns the load shader's normalized words into floats, where the host has only those.
  LoadShaderIndex GetSecondPassShader() const;
};

struct HostFormatPair {
  HostFormat unsigned_format;
  HostFormat signed_format;
  // For each guest component, the host component that holds it.
  uint32_t swizzle = xenos::kTextureSwizzleXYZW;
  // One image can be viewed both ways.
  bool compatible = false;

  const HostFormat& Get(bool is_signed) const {
    return is_signed ? signed_format : unsigned_format;
  }
  bool IsSignedSeparate() const {
    return unsigned_format.exists() && signed_format.exists() && !compatible;
  }
  // Whether the image of a texture has the signed format.
  bool IsImageSigned(const TextureKey& key) const {
    return !unsigned_format.exists() || (IsSignedSeparate() && key.signed_separate);
  }
  const HostFormat& GetImageFormat(const TextureKey& key) const { return Get(IsImageSigned(key)); }
};

class HostFormats {
 public:
  // The features of a format with optimal tiling.
  using FeatureQuery = std::function<VkFormatFeatureFlags(VkFormat)>;

  // The best that the device has. Empty when it lacks a format that has no fallback.
  static std::optional<HostFormats> Choose(const FeatureQuery& features);

  const HostFormatPair& GetHostFormatPair(const TextureKey& key) const;
  // A bit for each load shader that a texture may need.
  uint64_t GetNeededLoadShaders() const;

  using Table = std::array<HostFormatPair, xenos::kTextureFormatCount>;

 private:
  explicit HostFormats(const Table& table) : table_(table) {}

  Table table_;
};

}  // namespace qor::graphics::vulkan
