// The kinds of ownership transfer, and what their shaders are given.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::vulkan {

// The host depth modes keep the host's more precise depth wherever the source's bits agree with it.
// It comes from another target or, parked in the EDRAM buffer, from the destination itself.
enum class TransferMode : uint32_t {
  kColorToDepth,
  kColorToColor,
  kDepthToDepth,
  kDepthToColor,
  kColorToStencilBit,
  kDepthToStencilBit,
  kColorAndHostDepthToDepth,
  kDepthAndHostDepthToDepth,
  kColorAndHostDepthBufferToDepth,
  kDepthAndHostDepthBufferToDepth,
};

// Without stencil export, stencil is drawn bit by bit, by discarding the fragments that lack it.
enum class TransferOutput { kColor, kDepth, kStencilBit };

enum TransferUsedDescriptorSet : uint32_t {
  kTransferUsedDescriptorSetHostDepthBuffer = 1,
  kTransferUsedDescriptorSetHostDepthTexture = 2,
  kTransferUsedDescriptorSetDepthStencilTextures = 4,
  kTransferUsedDescriptorSetColorTexture = 8,
};

enum TransferUsedPushConstant : uint32_t {
  kTransferUsedPushConstantHostDepthAddress = 1,
  kTransferUsedPushConstantAddress = 2,
  kTransferUsedPushConstantStencilMask = 4,
};

// The sets and the words of push constants that are used follow each other in the order of their
// bits.
struct TransferPipelineLayoutInfo {
  uint32_t descriptor_sets;
  uint32_t push_constants;

  constexpr bool Uses(TransferUsedDescriptorSet set) const { return descriptor_sets & set; }
  constexpr bool Uses(TransferUsedPushConstant word) const { return push_constants & word; }
  constexpr uint32_t IndexOf(TransferUsedDescriptorSet set) const {
    return std::popcount(descriptor_sets & (set - 1));
  }
  constexpr uint32_t IndexOf(TransferUsedPushConstant word) const {
    return std::popcount(push_constants & (word - 1));
  }
};

enum class TransferPipelineLayoutIndex {
  kColor,
  kDepth,
  kColorToStencilBit,
  kDepthToStencilBit,
  kColorAndHostDepthTexture,
  kColorAndHostDepthBuffer,
  kDepthAndHostDepthTexture,
  kDepthAndHostDepthBuffer,
};

inline constexpr auto kTransferPipelineLayoutInfos = [] {
  constexpr uint32_t kColor = kTransferUsedDescriptorSetColorTexture;
  constexpr uint32_t kDepth = kTransferUsedDescriptorSetDepthStencilTextures;
  constexpr uint32_t kHostTexture = kTransferUsedDescriptorSetHostDepthTexture;
  constexpr uint32_t kHostBuffer = kTransferUsedDescriptorSetHostDepthBuffer;
  constexpr uint32_t kAddress = kTransferUsedPushConstantAddress;
  constexpr uint32_t kAddressAndMask = kAddress | kTransferUsedPushConstantStencilMask;
  constexpr uint32_t kBothAddresses = kAddress | kTransferUsedPushConstantHostDepthAddress;
  return std::to_array<TransferPipelineLayoutInfo>({
      {kColor, kAddress},
      {kDepth, kAddress},
      {kColor, kAddressAndMask},
      {kDepth, kAddressAndMask},
      {kColor | kHostTexture, kBothAddresses},
      {kColor | kHostBuffer, kBothAddresses},
      {kDepth | kHostTexture, kBothAddresses},
      {kDepth | kHostBuffer, kBothAddresses},
  });
}();

struct TransferModeInfo {
  TransferOutput output;
  TransferPipelineLayoutIndex layout;
};

// By TransferMode.
inline constexpr auto kTransferModes = std::to_array<TransferModeInfo>({
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kColor},
    {TransferOutput::kColor, TransferPipelineLayoutIndex::kColor},
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kDepth},
    {TransferOutput::kColor, TransferPipelineLayoutIndex::kDepth},
    {TransferOutput::kStencilBit, TransferPipelineLayoutIndex::kColorToStencilBit},
    {TransferOutput::kStencilBit, TransferPipelineLayoutIndex::kDepthToStencilBit},
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kColorAndHostDepthTexture},
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kDepthAndHostDepthTexture},
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kColorAndHostDepthBuffer},
    {TransferOutput::kDepth, TransferPipelineLayoutIndex::kDepthAndHostDepthBuffer},
});

// One word (ToWord). Each format is a colour or a depth one, as the mode says.
struct TransferShaderKey {
  xenos::MsaaSamples dest_msaa_samples : 2 = {};
  uint32_t dest_color_index : 2 = 0;
  uint32_t dest_resource_format : 4 = 0;
  xenos::MsaaSamples source_msaa_samples : 2 = {};
  // Only of a host depth texture.
  xenos::MsaaSamples host_depth_source_msaa_samples : 2 = {};
  uint32_t source_resource_format : 4 = 0;
  TransferMode mode : 4 = {};
  uint32_t unused0 : 12 = 0;

  TransferOutput output() const { return kTransferModes[static_cast<size_t>(mode)].output; }
  size_t layout_index() const {
    return static_cast<size_t>(kTransferModes[static_cast<size_t>(mode)].layout);
  }
  const TransferPipelineLayoutInfo& layout() const {
    return kTransferPipelineLayoutInfos[layout_index()];
  }
};

// A push constant: how to find a destination tile in a source. In tiles.
struct TransferAddress {
  uint32_t dest_pitch : 10 = 0;
  uint32_t source_pitch : 10 = 0;
  int32_t dest_base_minus_source_base : 12 = 0;
};

}  // namespace qor::graphics::vulkan
