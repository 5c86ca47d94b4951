/*
 * Turns a texture fetch constant into plain values: the sizes, the mip levels that have data and
 * their pages, the component signs after swizzling, and the clamp modes that the dimension uses.
 * The three public functions are independent and keep no state. Sizes stay in their stored form,
 * one less than the real size.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "qor/graphics/guest/texture_util.h"

namespace qor::graphics::texture_util {
namespace {

using xenos::DataDimension;
using xenos::TextureSign;

struct SizeMinusOne {
  uint32_t width;
  uint32_t height;
  uint32_t depth_or_layers;
};

SizeMinusOne ReadSize(const xenos::yu_gpu_texture_fetch_t& fetch) {
  const xenos::TextureSize2D flat = fetch.size_2d();
  const xenos::TextureSize3D volume = fetch.size_3d();
  switch (fetch.dimension) {
    case DataDimension::k1D:
      return {fetch.size_1d().width, 0, 0};
    case DataDimension::k2DOrStacked:
      // Without `stacked` the layer bits are ignored, so a plain 2D texture reports 0.
      return {flat.width, flat.height, fetch.stacked ? uint32_t{flat.stack_depth} : 0};
    case DataDimension::k3D:
      return {volume.width, volume.height, volume.depth};
    default:
      return {flat.width, flat.height, xenos::kCubeFaceCount - 1};
  }
}

// Floor of the base-2 logarithm of the largest side: a stored 255 is 256 texels, bit_width gives
// 9, so the last level is 8. Array layers do not shrink with the level, so only a 3D depth counts.
uint32_t HighestLevel(DataDimension dimension, const SizeMinusOne& size) {
  const uint32_t depth = dimension == DataDimension::k3D ? size.depth_or_layers : 0;
  return std::bit_width(std::max({size.width, size.height, depth}) + 1) - 1;
}

void Store(uint32_t* output, uint32_t value) {
  if (output) *output = value;
}

}  // namespace

void GetSubresourcesFromFetchConstant(const xenos::yu_gpu_texture_fetch_t& fetch,
                                      uint32_t* width_minus_1, uint32_t* height_minus_1,
                                      uint32_t* depth_or_array_size_minus_1, uint32_t* base_page,
                                      uint32_t* mip_page, uint32_t* mip_min_level,
                                      uint32_t* mip_max_level) {
  const SizeMinusOne size = ReadSize(fetch);
  uint32_t lowest = 0;
  uint32_t highest = 0;
  // Without a mip page the range stays 0..0, whatever the level fields say.
  if (fetch.mip_page() != 0) {
    const uint32_t allowed = HighestLevel(fetch.dimension, size);
    lowest = std::min(uint32_t{fetch.mip_min_level}, allowed);
    // Raising the top to `lowest` keeps the range from being empty when the fields are in reverse
    // order.
    highest = std::max(std::min(uint32_t{fetch.mip_max_level}, allowed), lowest);
  }
  // With no base page level 0 has no data, so fields of 0..5 become 1..5. The test of `highest`
  // keeps the lower end from passing the upper one.
  if (highest != 0 && fetch.base_page() == 0) lowest = std::max(lowest, 1u);

  Store(width_minus_1, size.width);
  Store(height_minus_1, size.height);
  Store(depth_or_array_size_minus_1, size.depth_or_layers);
  Store(base_page, lowest == 0 ? fetch.base_page() : 0);
  Store(mip_page, highest != 0 ? fetch.mip_page() : 0);
  Store(mip_min_level, lowest);
  Store(mip_max_level, highest);
}

uint8_t SwizzleSigns(const xenos::yu_gpu_texture_fetch_t& fetch) {
  const std::array<TextureSign, 4> source{fetch.sign_x, fetch.sign_y, fetch.sign_z, fetch.sign_w};
  uint32_t signs = 0;
  uint32_t constants_signed = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    const xenos::TextureSwizzle select = xenos::GetSwizzleComponent(fetch.swizzle, component);
    if (select <= xenos::TextureSwizzle::kW) {
      signs |= static_cast<uint32_t>(source[static_cast<uint32_t>(select)]) << (2 * component);
    } else {
      // A constant suits a signed view too, so signed X, Y and Z with a constant fourth component
      // still count as all signed.
      constants_signed |= static_cast<uint32_t>(TextureSign::kSigned) << (2 * component);
    }
  }
  // With nothing but constants, the stored components decide which view is needed anyway.
  const bool all_signed = constants_signed == kAllComponentsSigned
                              ? std::ranges::count(source, TextureSign::kSigned) == 4
                              : (signs | constants_signed) == kAllComponentsSigned;
  return all_signed ? kAllComponentsSigned : static_cast<uint8_t>(signs);
}

void GetClampModesForDimension(const xenos::yu_gpu_texture_fetch_t& fetch,
                               xenos::ClampMode& clamp_x, xenos::ClampMode& clamp_y,
                               xenos::ClampMode& clamp_z) {
  // Coordinates that the dimension does not use keep this mode, so unused bits cannot make two
  // equal samplers differ.
  clamp_x = clamp_y = clamp_z = xenos::ClampMode::kClampToEdge;
  switch (fetch.dimension) {
    case DataDimension::k3D:
      clamp_z = fetch.clamp_z;
      [[fallthrough]];
    case DataDimension::k2DOrStacked:
      clamp_y = fetch.clamp_y;
      [[fallthrough]];
    case DataDimension::k1D:
      clamp_x = fetch.clamp_x;
      break;
    case DataDimension::kCube:
      break;
  }
}

}  // namespace qor::graphics::texture_util
