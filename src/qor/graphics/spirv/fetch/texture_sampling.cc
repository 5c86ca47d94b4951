// Samples a texture's two views and turns the samples into the guest's components.
#include "qor/base/bits.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/fetch/texture_access.h"
#include "qor/graphics/spirv/gamma.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

using xenos::TextureFilter;
using xenos::TextureSign;

// The per-component entries are filled only for the components to be computed; the others stay
// empty.
struct ComponentSigns {
  std::array<Value, 4> signs;      // xenos::TextureSign
  std::array<Value, 4> is_signed;  // Comes from the signed view.
  PerView is_view_needed;
};

// Expects at least one component to compute, which Dispatch ensures; otherwise the two running
// conditions would have no value.
ComponentSigns LoadComponentSigns(const TextureAccess& access) {
  const Value packed = access.LoadSigns();
  ComponentSigns result;
  Value any_signed, all_signed;
  for (uint32_t i : SetBits(access.components)) {
    // Two bits a component: component 2 is in bits 4 and 5.
    result.signs[i] = ExtractBits(packed, 2 * i, 2);
    const Value is_signed = result.is_signed[i] = result.signs[i] == TextureSign::kSigned;
    any_signed = any_signed.exists() ? any_signed || is_signed : is_signed;
    all_signed = all_signed.exists() ? all_signed && is_signed : is_signed;
  }
  // The unsigned view is needed unless every component is signed, the signed view as soon as one
  // is. A mixed texture is sampled twice.
  result.is_view_needed = {!all_signed, any_signed};
  return result;
}

Value SampleImage(const TextureAccess& access, Value image, Value coordinates,
                  const LevelOfDetail& lod) {
  SpirvBuilder& builder = access.ctx.builder;
  spv::Builder::TextureParameters parameters{};
  parameters.sampler = access.CombineWithSampler(image).id();
  parameters.coords = coordinates.id();
  // Either the level or both gradients hold a value, never both kinds. Since the level is always
  // explicit in one of these forms, the sample does not depend on implicit derivatives and may
  // stand inside a branch.
  parameters.lod = lod.level.id();
  parameters.gradX = lod.gradient_x.id();
  parameters.gradY = lod.gradient_y.id();
  return {builder, builder.createTextureCall(spv::NoPrecision, MakeType(builder, Kind::kFloat, 4),
                                             /*sparse=*/false, /*fetch=*/false, /*proj=*/false,
                                             /*gather=*/false, /*noImplicit=*/false, parameters,
                                             spv::ImageOperandsMaskNone)};
}

// A view that no component needs is not sampled, and gives zeros.
PerView SampleTexture(const TextureAccess& access, const PerView& images, Value coordinates,
                      const LevelOfDetail& lod, const PerView& is_view_needed) {
  PerView samples;
  for (const View view : {kUnsignedView, kSignedView}) {
    samples[view] = IfElse(
        is_view_needed[view], [&] { return SampleImage(access, images[view], coordinates, lod); },
        0.0f);
  }
  return samples;
}

// Gives a constant when the instruction names its filter, and a run-time test of the fetch
// constant otherwise.
Value IsVolumeFilterLinear(const TextureAccess& access, TextureFilter filter,
                           xenos::FieldPosition constant_field) {
  if (filter == TextureFilter::kUseFetchConst) return access.LoadField(constant_field) != 0;
  return Bool(access.ctx.builder, filter == TextureFilter::kLinear);
}

// Whether to blend between the layers of a stack; a constant when the instruction settles it.
Value FiltersBetweenLayers(const TextureAccess& access, const LevelOfDetail& lod) {
  const auto& attributes = access.attributes();
  const Value when_magnified =
      IsVolumeFilterLinear(access, attributes.vol_mag_filter, TextureConstant::kVolMagFilter);
  // An explicit level brings no gradients to tell magnification from minification, so the
  // magnification filter is used.
  if (lod.level.exists()) return when_magnified;
  const Value when_minified =
      IsVolumeFilterLinear(access, attributes.vol_min_filter, TextureConstant::kVolMinFilter);
  // Returning the shared value directly keeps a constant recognisable, which lets SampleStack
  // leave out its branch.
  if (when_magnified.SameAs(when_minified)) return when_magnified;
  Value step = NMax(lod.gradient_x[2], lod.gradient_y[2]);
  if (!attributes.unnormalized_coordinates) step = step * access.sizes[2];
  return Select(step < 1.0f, when_magnified, when_minified);
}

// The host does not filter between the layers of an array, so the shader does.
PerView SampleStack(const TextureAccess& access, const LevelOfDetail& lod,
                    const PerView& is_view_needed) {
  LevelOfDetail flat_lod = lod;
  // The layers are 2D images, whose gradients have two components, so the z part is dropped.
  if (!lod.level.exists()) {
    flat_lod.gradient_x = lod.gradient_x.Swizzle({0, 1});
    flat_lod.gradient_y = lod.gradient_y.Swizzle({0, 1});
  }
  const auto sample_layer = [&](Value layer) {
    const Value coordinates = Vector({access.coordinates[0], access.coordinates[1], layer});
    return SampleTexture(access, access.images, coordinates, flat_lod, is_view_needed);
  };

  const Value z = access.coordinates[2];
  const Value is_linear = FiltersBetweenLayers(access, lod);
  // When the filter is known to be point, one sample is enough and no blending code is emitted.
  if (is_linear.SameAs(Bool(access.ctx.builder, false))) return sample_layer(Floor(z));

  // Layer centres lie at halves, so linear filtering shifts by half a layer. A z of 2.75 becomes
  // 2.25: layers 2 and 3 are blended with weight 0.25. Point filtering takes layer 2 directly.
  const Value position = Select(is_linear, z - 0.5f, z);
  const Value layer = Floor(position);
  // Sampled before the branch because both outcomes use it; linear filtering adds only the second
  // layer.
  const PerView first = sample_layer(layer);
  const auto blend_with_next = [&] {
    const Value weight = Fract(position);
    PerView blend = sample_layer(layer + 1.0f);
    for (const View view : {kUnsignedView, kSignedView}) {
      // Each view is blended on its own, before signs are converted. A view that was not sampled
      // stays zero.
      blend[view] = first[view] + (blend[view] - first[view]) * weight;
    }
    return blend;
  };
  return IfElse(is_linear, blend_with_next, first);
}

PerView SampleViews(const TextureAccess& access, const PerView& is_view_needed) {
  // Before any branch, where derivatives are still defined.
  const LevelOfDetail lod = ComputeLevelOfDetail(access);
  const auto sample = [&](const PerView& images) {
    // All three coordinates serve every kind here: position and layer for an array, a direction
    // for a cube, a position for a volume.
    return SampleTexture(access, images, access.GetCoordinates(3), lod, is_view_needed);
  };
  if (!access.is_3d_fetch()) return sample(access.images);
  // Both paths reuse the level computed above and differ only in images and in the filtering
  // between layers.
  return IfElse(
      access.is_volume, [&] { return sample(access.volume_images); },
      [&] { return SampleStack(access, lod, is_view_needed); });
}

// Three bits a component, from bit 0 up.
Value LoadSwizzle(const TextureAccess& access) {
  const uint32_t index = access.fetch_constant();
  const Value word =
      LoadSystemConstantWord(access.ctx, SystemConstant::kTextureSwizzles, index / 2);
  // Two fetch constants share a word, 12 bits each: constant 5 uses word 2 from bit 12. Bits above
  // the 12 need no masking, as SwizzleComponent tests single bits no higher than bit 11.
  return index % 2 ? word >> 12 : word;
}

// For devices whose image views cannot swizzle. The selector is a xenos::TextureSwizzle.
Value SwizzleComponent(Value sample, Value swizzle, uint32_t component) {
  // For component 1 the selector is in bits 3 to 5. Selectors 0 to 3 pick a channel of the sample;
  // with bit 2 set the result is a constant, so 4 gives 0 and 5 gives 1.
  const auto selector_bit = [&](uint32_t bit) {
    return HasBits(swizzle, 1u << (3 * component + bit));
  };
  const Value is_odd = selector_bit(0);
  const auto constant = [&] { return Select(is_odd, 1.0f, 0.0f); };
  const auto sampled = [&] {
    const Value low = Select(is_odd, sample[1], sample[0]);
    const Value high = Select(is_odd, sample[3], sample[2]);
    return Select(selector_bit(1), high, low);
  };
  return IfElse(selector_bit(2), constant, sampled);
}

Value ConvertStoredValue(Value stored, Value sign) {
  // A biased value moves from 0..1 to -1..1, so 0.75 becomes 0.5. Signs without a case, plain
  // unsigned and signed, keep the stored value.
  Switch<Value> conversion(sign);
  conversion.Case({TextureSign::kUnsignedBiased}, [&] { return stored * 2.0f - 1.0f; });
  conversion.Case({TextureSign::kGamma},
                  [&] { return PWLGammaToLinear(stored, /*is_clamped=*/false); });
  return conversion.End(stored);
}

Value LoadExponentScale(const TextureAccess& access) {
  SpirvBuilder& builder = access.ctx.builder;
  const Value one = Float(builder, 1.0f);
  // The exponent is signed, so the scale can shrink as well as grow: Ldexp turns -2 into 0.25 and
  // 3 into 8.
  const Value exponent = access.LoadSignedField(TextureConstant::kExpAdjust);
  return {builder, builder.createBinBuiltinCall(one.type(), builder.getGlslStd450(),
                                                GLSLstd450Ldexp, one.id(), exponent.id())};
}

}  // namespace

// Runs after binding and ComputeCoordinates. The signs are loaded first because they decide which
// views are sampled; the samples are then swizzled, converted and scaled for each component.
FetchedComponents FetchTexel(const TextureAccess& access) {
  const ComponentSigns signs = LoadComponentSigns(access);
  const PerView samples = SampleViews(access, signs.is_view_needed);
  const Value swizzle =
      access.ctx.features.image_view_format_swizzle ? Value() : LoadSwizzle(access);
  const Value scale = LoadExponentScale(access);

  FetchedComponents texel;
  for (uint32_t i : SetBits(access.components)) {
    // The signs are already in result order, so component i picks its view by its own sign before
    // the swizzle picks a channel.
    const Value sample = Select(signs.is_signed[i], samples[kSignedView], samples[kUnsignedView]);
    const Value stored = swizzle.exists() ? SwizzleComponent(sample, swizzle, i) : sample[i];
    // The exponent is applied last, because the bias and gamma conversions work on the value in
    // its stored range.
    texel[i] = ConvertStoredValue(stored, signs.signs[i]) * scale;
  }
  return texel;
}

}  // namespace qor::graphics::spirv
