#pragma once

// The steps of one texture instruction. Sizes, signs and the kind of a 3D texture are read from the
// constants at run time, so that one translation serves whatever texture is bound.

#include <array>
#include <cstdint>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

using TextureConstant = xenos::yu_gpu_texture_fetch_t;

// An instruction's value by component. Those that are not computed hold no value and read as 0.
using FetchedComponents = std::array<Value, 4>;

// Something that exists once for each of a texture's two views: a guest texture may mix signed and
// unsigned components, which no single host view can.
using PerView = std::array<Value, 2>;
enum View : size_t { kUnsignedView, kSignedView };

// What the steps of one instruction share. Each step fills its own members.
struct TextureAccess {
  Context& ctx;
  const ParsedTextureFetchInstruction& instruction;
  uint32_t components;  // To be computed.

  Value sampler;
  PerView images;         // 2D arrays or cubes.
  PerView volume_images;  // For a 3D fetch, which may also meet a stack of 2D layers.

  Value is_volume;             // For a 3D fetch: the texture is no such stack.
  std::array<Value, 3> sizes;  // In guest texels; only those that are needed.
  // As the host takes them: normalised, with a layer number or as a cube's direction.
  std::array<Value, 3> coordinates;

  const ParsedTextureFetchInstruction::Attributes& attributes() const {
    return instruction.attributes;
  }
  uint32_t fetch_constant() const { return instruction.operands[1].index; }
  xenos::FetchOpDimension dimension() const { return instruction.dimension; }
  bool is_3d_fetch() const { return dimension() == xenos::FetchOpDimension::k3DOrStacked; }
  bool is_cube_fetch() const { return dimension() == xenos::FetchOpDimension::kCube; }
  // The number of coordinates that the instruction supplies.
  uint32_t axis_count() const { return instruction.operands[0].component_count; }
  // Vertex shaders have no derivatives of their own.
  bool has_gradients() const {
    return attributes().use_computed_lod &&
           (ctx.is_pixel_shader() || attributes().use_register_gradients);
  }

  Value LoadField(xenos::FieldPosition field) const;
  Value LoadSignedField(xenos::FieldPosition field) const;
  // The texture's four xenos::TextureSign values, in the low byte.
  Value LoadSigns() const;
  // The first `count` coordinates as a vector.
  Value GetCoordinates(uint32_t count) const;
  // An image joined with the sampler, for use in the current block.
  Value CombineWithSampler(Value image) const;
};

// Either gradients or an explicit level, with the biases applied.
struct LevelOfDetail {
  Value gradient_x;
  Value gradient_y;
  Value level;
};

// texture_coordinates.cc
void ComputeCoordinates(TextureAccess& access);
FetchedComponents ComputeFilterWeights(TextureAccess& access);

// texture_lod.cc
LevelOfDetail ComputeLevelOfDetail(const TextureAccess& access);
Value QueryComputedLod(const TextureAccess& access);
FetchedComponents ComputeCoordinateGradients(const TextureAccess& access);

// texture_sampling.cc
FetchedComponents FetchTexel(const TextureAccess& access);

}  // namespace qor::graphics::spirv
