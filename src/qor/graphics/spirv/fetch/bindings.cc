/*
 * Maps each texture view or sampler state that a shader asks for to a descriptor variable. A
 * request becomes a key, the context's list of that kind is searched for it, and on a miss a new
 * variable is declared and appended along with its key. The index returned is a position in that
 * list, so entries must keep their order while translation goes on.
 */
#include "qor/graphics/spirv/fetch/bindings.h"

#include <algorithm>
#include <string>

#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

using xenos::AnisoFilter;
using xenos::FetchOpDimension;

spv::Dim GetImageDim(FetchOpDimension dimension) {
  if (dimension == FetchOpDimension::k3DOrStacked) return spv::Dim3D;
  return dimension == FetchOpDimension::kCube ? spv::DimCube : spv::Dim2D;
}

Pointer DeclareInTextureSet(Context& ctx, spv::Id type, const std::string& name,
                            std::optional<uint32_t> binding) {
  return DeclareDescriptor(ctx, spv::StorageClassUniformConstant, type, name.c_str(),
                           ctx.is_pixel_shader() ? kSetPixelTextures : kSetVertexTextures, binding);
}

// The size of the list when the key is not in it.
template <typename Key>
size_t FindBinding(const std::vector<BoundVariable<Key>>& bindings, const Key& key) {
  return std::ranges::find(bindings, key, &BoundVariable<Key>::key) - bindings.begin();
}

}  // namespace

size_t FindOrAddTextureBinding(Context& ctx, uint32_t fetch_constant, FetchOpDimension dimension,
                               bool is_signed) {
  // The dimension is raised to at least 2D in the key, so 1D and 2D fetches of one constant share
  // a variable.
  const SpirvShader::TextureBinding key{.fetch_constant = fetch_constant,
                                        .dimension = std::max(dimension, FetchOpDimension::k2D),
                                        .is_signed = is_signed};
  const size_t index = FindBinding(ctx.texture_bindings, key);
  if (index < ctx.texture_bindings.size()) return index;

  const spv::Dim dim = GetImageDim(dimension);
  // Of the three dimensions only 2D is arrayed. A sampled value of 1 declares an image that is
  // used with a sampler.
  const spv::Id type = ctx.builder.makeImageType(
      MakeType(ctx.builder, Kind::kFloat), dim, /*depth=*/false,
      /*arrayed=*/dim == spv::Dim2D, /*ms=*/false, /*sampled=*/1, spv::ImageFormatUnknown);
  // On a miss the index equals the list's size before the append, so an image's binding number is
  // also its list position.
  ctx.texture_bindings.push_back({key, DeclareInTextureSet(ctx, type, key.name(), index)});
  return index;
}

size_t FindOrAddSamplerBinding(Context& ctx, uint32_t fetch_constant,
                               xenos::TextureFilter mag_filter, xenos::TextureFilter min_filter,
                               xenos::TextureFilter mip_filter, AnisoFilter aniso_filter) {
  // Clamping before the key is built lets all ratios above 16:1 share one sampler. The value that
  // defers to the fetch constant is no ratio and must pass unchanged.
  if (aniso_filter != AnisoFilter::kUseFetchConst) {
    aniso_filter = std::min(aniso_filter, AnisoFilter::kMax_16_1);
  }
  const SpirvShader::SamplerBinding key{fetch_constant, mag_filter, min_filter, mip_filter,
                                        aniso_filter};
  const size_t index = FindBinding(ctx.sampler_bindings, key);
  if (index < ctx.sampler_bindings.size()) return index;

  // Its binding number depends on how many images the whole shader has.
  ctx.sampler_bindings.push_back(
      {key, DeclareInTextureSet(ctx, ctx.builder.makeSamplerType(), key.name(), {})});
  return index;
}

}  // namespace qor::graphics::spirv
