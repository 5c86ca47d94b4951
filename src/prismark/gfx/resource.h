#pragma once

#include <cstdint>
#include <ranges>
#include <span>

#include "prismark/gfx/object.h"

struct VmaAllocation_T;

namespace prismark::gfx {

// What a resource may be used as. Every resource can be copied from and to.
enum class Bind : uint8_t {
  kNone = 0,
  kShaderResource = 1 << 0,   // Sampled texture, or storage buffer that shaders read.
  kUnorderedAccess = 1 << 1,  // Storage image, or storage buffer that shaders write.
  kRenderTarget = 1 << 2,
  kDepthStencil = 1 << 3,
  kUniformBuffer = 1 << 4,
  kVertexBuffer = 1 << 5,
  kIndexBuffer = 1 << 6,
  kIndirectArguments = 1 << 7,
};

// What a resource was last made ready for. The context keeps it up to date by itself.
enum class ResourceState : uint16_t {
  kUnknown = 0,
  kShaderResource = 1 << 0,
  kUnorderedAccess = 1 << 1,
  kRenderTarget = 1 << 2,
  kDepthWrite = 1 << 3,
  kUniformBuffer = 1 << 4,
  kVertexBuffer = 1 << 5,
  kIndexBuffer = 1 << 6,
  kIndirectArguments = 1 << 7,
  kDepthRead = 1 << 8,  // The state in which shaders read a depth-stencil texture.
  kCopySource = 1 << 9,
  kCopyDest = 1 << 10,
  kHostRead = 1 << 11,
  kPresent = 1 << 12,
};

template <typename T>
concept BitSet = std::same_as<T, Bind> || std::same_as<T, ResourceState>;

template <BitSet T>
constexpr T operator|(T a, T b) {
  return static_cast<T>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
template <BitSet T>
constexpr bool HasAny(T set, T bits) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) != 0;
}
template <BitSet T>
constexpr bool HasAll(T set, T bits) {
  return (set | bits) == set;
}

enum class Usage : uint8_t {
  kDefault,  // Lives on the GPU; filled at creation, by updates, copies and shaders.
  kDynamic,  // Uniform, vertex or index buffer that the CPU writes anew before each use.
  kStaging,  // Destination of copies that the CPU reads back.
};

// The common part of buffers and textures.
class Resource : public Object {
 public:
  ResourceState GetState() const { return state_; }

 protected:
  using Object::Object;

 private:
  friend class Barriers;
  ResourceState state_ = ResourceState::kUnknown;
};

// The bytes of an array or vector of plain values, for uploads.
template <std::ranges::contiguous_range Range>
std::span<const uint8_t> AsBytes(const Range& values) {
  return {reinterpret_cast<const uint8_t*>(std::ranges::data(values)),
          std::ranges::size(values) * sizeof(std::ranges::range_value_t<Range>)};
}

}  // namespace prismark::gfx
