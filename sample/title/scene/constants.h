// The constant registers and samplers of the scene's shaders; see sample/shaders/constants.inc.
#pragma once

#include "sample/title/scene/gpu.h"

namespace sample {

enum class VertexConstant : uint32_t {
  kClip = 0,
  kWorld = 4,
  kTint = 7,
  kShadow = 8,
  kSun = 11,
  // The host's grass finds the terrain by these.
  kTerrainClip = 12,
  kTerrainMapping = 20,
  kPatchCorner = 23,
};

enum class PixelConstant : uint32_t { kEye = 0, kSeconds = 1, kSun = 2, kFlare = 3 };

inline constexpr uint32_t kShadowSampler = 2;
inline constexpr uint32_t kHeightSampler = 16;

inline void SetConstants(VertexConstant first, const Vec4* values, uint32_t count) {
  SetVertexShaderConstantF(gpu.device, static_cast<uint32_t>(first), values, count);
}

inline void SetConstant(VertexConstant which, const Vec4& value) { SetConstants(which, &value, 1); }

inline void SetConstant(PixelConstant which, const Vec4& value) {
  SetPixelShaderConstantF(gpu.device, static_cast<uint32_t>(which), &value, 1);
}

}  // namespace sample
