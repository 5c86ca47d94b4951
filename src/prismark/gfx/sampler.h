/*
 * Holds sampler settings as plain comparable data, and pairs such a description with the Vulkan
 * handle that serves it. The handle is shared, so the class declares no destructor to free it.
 */
#pragma once

#include <vulkan/vulkan_core.h>

#include <compare>

#include "prismark/gfx/object.h"

namespace prismark::gfx {

enum class Filter : uint8_t { kPoint, kLinear };
enum class AddressMode : uint8_t { kWrap, kMirror, kClamp, kBorder, kMirrorOnce };
enum class BorderColor : uint8_t { kTransparentBlack, kWhite };

struct SamplerDesc {
  Filter min_filter = Filter::kPoint;
  Filter mag_filter = Filter::kPoint;
  Filter mip_filter = Filter::kPoint;
  AddressMode address_u = AddressMode::kClamp;
  AddressMode address_v = AddressMode::kClamp;
  AddressMode address_w = AddressMode::kClamp;
  BorderColor border = BorderColor::kTransparentBlack;
  uint32_t max_anisotropy = 0;  // 0: off. Cut to the device's limit.
  float lod_bias = 0;
  float min_lod = 0;
  float max_lod = VK_LOD_CLAMP_NONE;

  // The float fields make this a partial ordering: a NaN in one of them is unequal even to itself,
  // so such a description never matches its own copy.
  auto operator<=>(const SamplerDesc&) const = default;
};

constexpr SamplerDesc kPointClamp{};
// The values fill the fields in declaration order, so the three filters must stay the first three
// members.
constexpr SamplerDesc kLinearClamp{Filter::kLinear, Filter::kLinear, Filter::kLinear};

class Sampler final : public Object {
 public:
  const SamplerDesc& desc() const { return desc_; }

 private:
  friend class Binding;
  friend class RenderDevice;

  Sampler(Backend* backend, std::string_view name, const SamplerDesc& desc, VkSampler handle)
      : Object(backend, name, ObjectKind::kSampler), desc_(desc), handle_(handle) {}

  SamplerDesc desc_;
  VkSampler handle_;  // Shared by all samplers of this description; the device owns it.
};

}  // namespace prismark::gfx
