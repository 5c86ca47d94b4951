// The level of detail of a fetch, and the instructions that ask about it.
#include "qor/base/bits.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/fetch/texture_access.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

using xenos::FetchOpDimension;
using Gradients = std::array<Value, 2>;

// xenos::TextureSign::kSigned in all four components.
constexpr uint32_t kAllSigned = 0x55;

// The sum of the fetch constant's, the register's and the instruction's.
Value ComputeLodBias(const TextureAccess& access) {
  // The constant holds the bias as a signed count of fixed steps, which the unit turns into
  // levels.
  Value lod =
      ToFloat(access.LoadSignedField(TextureConstant::kLodBias)) * TextureConstant::kLodBiasUnit;
  if (access.attributes().use_register_lod) lod = access.ctx.guest.tfetch_lod.Load() + lod;
  if (access.attributes().lod_bias != 0.0f) lod = lod + access.attributes().lod_bias;
  return lod;
}

Value LoadRegisterGradient(const TextureAccess& access, Pointer variable) {
  constexpr std::array<uint32_t, 3> kAxes{0, 1, 2};
  const uint32_t count = access.axis_count();
  const Value gradient = variable.Load().Swizzle(std::span(kAxes).first(count));
  // Gradients given in texels are divided by the sizes that ComputeCoordinates stored: 2 texels
  // across a width of 256 become 2 / 256. A cube is left out, and its third size is never loaded.
  if (!access.attributes().unnormalized_coordinates || access.is_cube_fetch()) return gradient;
  return gradient / Vector(std::span(access.sizes).first(count));
}

Gradients LoadRegisterGradients(const TextureAccess& access) {
  const Value horizontal = LoadRegisterGradient(access, access.ctx.guest.tfetch_gradients_h);
  const Value vertical = LoadRegisterGradient(access, access.ctx.guest.tfetch_gradients_v);
  // Only a 2D fetch takes them the other way round.
  if (access.dimension() == FetchOpDimension::k2D) return {vertical, horizontal};
  return {horizontal, vertical};
}

Gradients Differentiate(Value value) {
  // Coarse derivatives may share one value across a 2x2 group of pixels.
  return {Derivative(spv::OpDPdxCoarse, value), Derivative(spv::OpDPdyCoarse, value)};
}

Value QueryTextureLod(const TextureAccess& access, const PerView& images, Value coordinates,
                      Value use_signed) {
  SpirvBuilder& builder = access.ctx.builder;
  const auto query = [&](View view) {
    spv::Builder::TextureParameters parameters{};
    parameters.sampler = access.CombineWithSampler(images[view]).id();
    parameters.coords = coordinates.id();
    // The first component is limited to the levels that the image has; the second is not.
    return Value(builder, builder.createTextureQueryCall(spv::OpImageQueryLod, parameters,
                                                         /*isUnsignedResult=*/false))[1];
  };
  // The view is chosen at run time, and only the chosen one is queried.
  return IfElse(
      use_signed, [&] { return query(kSignedView); }, [&] { return query(kUnsignedView); });
}

}  // namespace

// Returns either a level alone or two gradients alone, and later steps tell the cases apart by
// whether the level exists. ComputeCoordinates must have run, since its coordinates are
// differentiated and its sizes divide register gradients.
LevelOfDetail ComputeLevelOfDetail(const TextureAccess& access) {
  const Value bias = ComputeLodBias(access);
  // Without gradients there is no computed level to adjust, so the summed bias is itself the
  // explicit level.
  if (!access.has_gradients()) return {.level = bias};

  Gradients gradients = access.attributes().use_register_gradients
                            ? LoadRegisterGradients(access)
                            : Differentiate(access.GetCoordinates(access.axis_count()));
  // Sampling with gradients takes no bias, so it goes into their length.
  const Value scale = Glsl(GLSLstd450Exp2, {bias});
  for (Value& gradient : gradients) {
    gradient = gradient * scale;
    // 1D textures are bound as 2D, so their gradients need a second component, which is 0.
    if (access.dimension() == FetchOpDimension::k1D) gradient = Vector({gradient, 0.0f});
  }
  return {.gradient_x = gradients[0], .gradient_y = gradients[1]};
}

Value QueryComputedLod(const TextureAccess& access) {
  // The signed view is queried only if all four components are signed; any mix uses the unsigned
  // view.
  const Value use_signed = access.LoadSigns() == kAllSigned;
  const auto query_flat = [&] {
    // A level query takes no array layer, so 2D arrays and stacks pass x and y, while a cube
    // passes its whole direction.
    const Value coordinates = access.GetCoordinates(access.is_cube_fetch() ? 3 : 2);
    return QueryTextureLod(access, access.images, coordinates, use_signed);
  };
  const auto query_volume = [&] {
    return QueryTextureLod(access, access.volume_images, access.GetCoordinates(3), use_signed);
  };
  // Other fetches know their kind at translation time and need no branch.
  return access.is_3d_fetch() ? IfElse(access.is_volume, query_volume, query_flat) : query_flat();
}

// Gives (dx/dx, dx/dy, dy/dx, dy/dy).
FetchedComponents ComputeCoordinateGradients(const TextureAccess& access) {
  const InstructionOperand& source = access.instruction.operands[0];
  const Value storage = LoadOperandStorage(access.ctx, source);
  FetchedComponents gradients;
  for (uint32_t i : SetBits(access.components)) {
    // The component's upper bit picks the coordinate and its lower bit the screen direction:
    // component 2 is y along x, or dy/dx. The operand is used as it stands, before any offset or
    // normalisation.
    gradients[i] = Derivative(i % 2 ? spv::OpDPdyCoarse : spv::OpDPdxCoarse,
                              GetOperandComponents(storage, source, 1u << (i / 2)));
  }
  return gradients;
}

}  // namespace qor::graphics::spirv
