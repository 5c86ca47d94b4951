// From the guest's coordinates and texel offsets to what the host samples with.
#include "qor/base/bits.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/fetch/texture_access.h"
#include "qor/graphics/spirv/operands.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

using ucode::FetchOp;
using xenos::FetchOpDimension;
using Offsets = std::array<float, 3>;

enum Axis : uint32_t { kX, kY, kZ };

// In texels. Moves a coordinate on the edge between two texels safely into the later one, whatever
// the host's rounding.
constexpr float kEdgeNudge = 3.0f / 2048.0f;

// A cube's third coordinate is a face, not a distance.
uint32_t CountSpatialAxes(const TextureAccess& access) {
  return access.is_cube_fetch() ? 2 : access.axis_count();
}

Offsets GetOffsets(const TextureAccess& access) {
  // A level query gets neither the instruction's offsets nor the nudge.
  if (access.instruction.opcode == FetchOp::kGetComputedLod) return {};
  const auto& attributes = access.attributes();
  Offsets offsets{attributes.offset_x, attributes.offset_y, attributes.offset_z};
  // Even an instruction without offsets ends up with a nonzero one on its spatial axes, which
  // makes NormalizeAxis load the size. Axes past the count keep their plain offset, as a cube's
  // face does.
  for (uint32_t axis = 0; axis < CountSpatialAxes(access); ++axis) offsets[axis] += kEdgeNudge;
  return offsets;
}

Value AddOffset(Value coordinate, float offset) {
  return offset != 0.0f ? coordinate + offset : coordinate;
}

// The constants store each size less one. For a 1D fetch the axis is ignored; 2D and cube fetches
// use the layered fields.
Value LoadSizeMinusOne(const TextureAccess& access, uint32_t axis) {
  constexpr std::array kLayered{TextureConstant::kWidth2D, TextureConstant::kHeight2D,
                                TextureConstant::kStackDepth};
  constexpr std::array kVolume{TextureConstant::kWidth3D, TextureConstant::kHeight3D,
                               TextureConstant::kDepth3D};
  if (access.dimension() == FetchOpDimension::k1D) {
    return access.LoadField(TextureConstant::kWidth1D);
  }
  const Value layered = access.LoadField(kLayered[axis]);
  if (!access.is_3d_fetch()) return layered;
  // Both layouts are read and the choice is made at run time, so LoadTextureKind must have run
  // before any size of a 3D fetch is loaded.
  return Select(access.is_volume, access.LoadField(kVolume[axis]), layered);
}

Value LoadSize(const TextureAccess& access, uint32_t axis) {
  return ToFloat(LoadSizeMinusOne(access, axis) + 1);
}

void LoadTextureKind(TextureAccess& access) {
  if (!access.is_3d_fetch()) return;
  access.is_volume = access.LoadField(TextureConstant::kDimension) == xenos::DataDimension::k3D;
}

// All three swizzled components, even those past the instruction's own count.
Value LoadSource(const TextureAccess& access) {
  // The count is widened on a copy because a 2D fetch takes its array layer from the third
  // component, which its own operand count leaves out.
  InstructionOperand source = access.instruction.operands[0];
  source.component_count = 3;
  return GetOperandComponents(LoadOperandStorage(access.ctx, source), source, 0b0111);
}

// Textures that come from render targets may be stored at the draw resolution scale.
class ResolutionScale {
 public:
  explicit ResolutionScale(const TextureAccess& access)
      : scales_{access.ctx.config.draw_resolution_scale_x_float,
                access.ctx.config.draw_resolution_scale_y_float, 1.0f} {
    // When neither axis is scaled the flag is never loaded and stays empty. AppliesTo guards each
    // use of it, so the conversions then return their input unchanged.
    if (!AppliesTo(kX) && !AppliesTo(kY)) return;
    // The system constant holds one bit for each fetch constant.
    is_scaled_ = HasBits(LoadSystemConstant(access.ctx, SystemConstant::kTexturesResolutionScaled),
                         1u << access.fetch_constant());
  }

  Value ToHostTexels(uint32_t axis, Value guest_texels) const {
    if (!AppliesTo(axis)) return guest_texels;
    return Select(is_scaled_, guest_texels * scales_[axis], guest_texels);
  }

  Term ToGuestTexels(uint32_t axis, float host_texels) const {
    if (!AppliesTo(axis)) return host_texels;
    // At a scale of 2, an offset of 1 host texel is 0.5 guest texels. Dividing by the guest size
    // afterwards gives the right normalised distance.
    return Select(is_scaled_, host_texels * (1.0f / scales_[axis]), host_texels);
  }

 private:
  bool AppliesTo(uint32_t axis) const { return scales_[axis] > 1.0f; }

  std::array<float, 3> scales_;
  Value is_scaled_;
};

// Offsets count in the texels that the texture really has.
void NormalizeAxis(TextureAccess& access, uint32_t axis, float offset,
                   const ResolutionScale& scale) {
  const bool is_in_texels = access.attributes().unnormalized_coordinates;
  // A normalised coordinate without an offset is already what the host wants, so its size is not
  // loaded and stays empty in the shared state.
  if (!is_in_texels && offset == 0.0f) return;
  Value& coordinate = access.coordinates[axis];
  // The size is kept because register gradients in texels are divided by it later.
  const Value size = access.sizes[axis] = LoadSize(access, axis);
  if (offset == 0.0f) {
    coordinate = coordinate / size;
  } else if (is_in_texels) {
    // With a width of 256 and no scaling, texel coordinate 64 and offset 1 give 65 / 256, about
    // 0.254.
    coordinate = (coordinate + scale.ToGuestTexels(axis, offset)) / size;
  } else {
    coordinate = coordinate + scale.ToGuestTexels(axis, offset) / size;
  }
}

// Leaves z normalised for a volume and in layers for a stack.
void ConvertDepth(TextureAccess& access, float offset) {
  Value& z = access.coordinates[kZ];
  // Loaded whatever the offset is, since the depth is also read when gradients are normalised and
  // when the filter between layers is chosen.
  const Value depth = access.sizes[kZ] = LoadSize(access, kZ);
  if (access.attributes().unnormalized_coordinates) {
    const Value in_layers = AddOffset(z, offset);
    z = Select(access.is_volume, in_layers / depth, in_layers);
  } else {
    const Value normalized = offset != 0.0f ? z + offset / depth : z;
    // With z at 0.5, a depth of 4 and an offset of 1, a volume gets 0.5 + 1 / 4 = 0.75 and a stack
    // gets 0.5 * 4 + 1 = layer position 3.
    z = Select(access.is_volume, normalized, AddOffset(z * depth, offset));
  }
}

// The guest addresses a cube by a face and two coordinates in 1..2; the host by a direction.
void ConvertToCubeDirection(TextureAccess& access, float face_offset) {
  using Direction = std::array<Value, 3>;
  // Maps 1..2 to -1..1, so that 1.5, the middle of a face, becomes 0.
  const Value s = access.coordinates[kX] * 2.0f - 3.0f;
  const Value t = access.coordinates[kY] * 2.0f - 3.0f;
  // The clamp keeps the face within 0 to 5 even for NaN, which NClamp turns into the lower bound.
  // The conversion then drops the fraction.
  const Value face = ToUint(NClamp(AddOffset(access.coordinates[kZ], face_offset), 0.0f, 5.0f));
  const Value is_negative = HasBits(face, 1);
  const Value major = Select(is_negative, -1.0f, 1.0f);
  // The low bit of the face gives the sign and the rest the major axis: face 3 is 3 >> 1 = 1, so
  // Y, and negative, giving (s, -1, -t).
  Switch<Direction> major_axis(face >> 1);
  major_axis.Case({kX}, [&] { return Direction{major, -t, Select(is_negative, s, -s)}; });
  major_axis.Case({kY}, [&] { return Direction{s, major, Select(is_negative, -t, t)}; });
  access.coordinates = major_axis.Default([&] {
    return Direction{Select(is_negative, -s, s), -t, major};
  });
}

}  // namespace

// Fills the coordinates, and the sizes met on the way, for sampling and level calculations. The
// texture kind comes first because the size of a 3D fetch depends on it.
void ComputeCoordinates(TextureAccess& access) {
  LoadTextureKind(access);
  const Value source = LoadSource(access);
  for (uint32_t axis : {kX, kY, kZ}) {
    // Axes that the instruction lacks become 0, so a 1D fetch samples row 0 of layer 0 in its 2D
    // array.
    access.coordinates[axis] =
        axis < access.axis_count() ? source[axis] : Float(access.ctx.builder, 0.0f);
  }

  const Offsets offsets = GetOffsets(access);
  const ResolutionScale scale(access);
  NormalizeAxis(access, kX, offsets[kX], scale);
  if (access.axis_count() > 1) NormalizeAxis(access, kY, offsets[kY], scale);

  if (access.is_3d_fetch()) {
    ConvertDepth(access, offsets[kZ]);
  } else if (access.is_cube_fetch()) {
    ConvertToCubeDirection(access, offsets[kZ]);
  } else if (access.dimension() == FetchOpDimension::k2D &&
             access.instruction.opcode == FetchOp::kTextureFetch) {
    // The layer comes from the raw source, as the 2D fetch's own z was set to 0 above. With 4
    // layers, a z of 0.5 selects layer 2. A level query uses only x and y and skips this.
    access.coordinates[kZ] = Floor(source[kZ] * LoadSize(access, kZ));
  }
}

FetchedComponents ComputeFilterWeights(TextureAccess& access) {
  const bool is_in_texels = access.attributes().unnormalized_coordinates;
  // The kind matters only for choosing size fields, and coordinates in texels need no sizes here.
  if (!is_in_texels) LoadTextureKind(access);
  const Value source = LoadSource(access);
  const Offsets offsets = GetOffsets(access);
  const ResolutionScale scale(access);
  FetchedComponents weights;
  for (uint32_t axis : SetBits(access.components)) {
    // Works in host texels, the unit that offsets already count in, so they need no conversion.
    // For example, 0.5 across 8 unscaled texels is 4; less 0.5 and with the nudge it is about
    // 3.501, a weight of 0.501.
    const Value texels = is_in_texels
                             ? scale.ToHostTexels(axis, source[axis])
                             : source[axis] * scale.ToHostTexels(axis, LoadSize(access, axis));
    // Filtering blends from one texel's centre to the next.
    weights[axis] = Fract(texels + (offsets[axis] - 0.5f));
  }
  return weights;
}

}  // namespace qor::graphics::spirv
