/*
 * Emits the SPIR-V that stores an instruction's result in a guest register, an interpolator, an
 * export variable, or a colour or depth output. StoreResult drops results that write nothing or
 * whose target has no variable, and sends the rest to Write, registers by way of WriteRegister. A
 * Composition sorts the target's components into kept, constant and taken ones; Compose builds the
 * complete new content from it, and Write stores that at once. The target is loaded only when some
 * of its components have to survive.
 */
#include <algorithm>
#include <bit>
#include <span>
#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/operands.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// Where each component of a result's target gets its new content.
struct Composition {
  Composition(const InstructionResult& result, Value value)
      : width(std::popcount(GetTargetComponents(result.target))),
        is_partial(result.GetUsedWriteMask() != GetTargetComponents(result.target)) {
    const uint32_t used = result.GetUsedResultComponents();
    for (const uint32_t i : SetBits(result.GetUsedWriteMask())) {
      const SwizzleSource source = result.components[i];
      if (value.exists() && source <= SwizzleSource::kW) {
        // The value holds just the used source components, packed, so a component's position is
        // the number of used ones below it. With X and W used (0b1001), W gives 0b1001 & 0b0111 =
        // 0b0001 and therefore position 1.
        const uint32_t below = used & ((1u << static_cast<uint32_t>(source)) - 1);
        taken |= 1u << i;
        // The upper bound lets a scalar value serve all taken components from position 0.
        positions[i] = std::min<uint32_t>(std::popcount(below), value.width() - 1);
      } else {
        // Without a value, every written component ends up here; those not marked in `ones` become
        // 0.
        constants |= 1u << i;
        if (source == SwizzleSource::kOne) ones |= 1u << i;
      }
    }
  }

  uint32_t width;
  // Some of the target's components are not written, so its old content is needed.
  bool is_partial;
  // Masks of the components that receive a constant, the constant 1, and a part of the value.
  uint32_t constants = 0;
  uint32_t ones = 0;
  uint32_t taken = 0;
  // For a taken component, its position in the value.
  std::array<uint32_t, 4> positions{};
};

// `base` with the components in `mask` replaced by those of `source` at `positions`.
Value Overlay(Value base, uint32_t mask, Value source, const std::array<uint32_t, 4>& positions) {
  // OpVectorShuffle takes only vectors, so a scalar is inserted component by component.
  if (source.width() == 1) {
    for (const uint32_t i : SetBits(mask)) base = Insert(base, i, source);
    return base;
  }
  std::array<uint32_t, 4> selectors{0, 1, 2, 3};
  // A shuffle numbers the components of `base` first and those of `source` after them. For a base
  // of four components, mask 0b0100 and positions[2] = 1, the selectors become {0, 1, 5, 3}.
  for (const uint32_t i : SetBits(mask)) selectors[i] = base.width() + positions[i];
  return Shuffle(base, source, std::span(selectors).first(base.width()));
}

// The target's kept components and the constant ones; no value when there are neither.
Value ComposeBackground(SpirvBuilder& builder, const Composition& composition,
                        const Pointer& target) {
  if (composition.constants == 0) return composition.is_partial ? target.Load() : Value();
  std::vector<Term> components;
  for (uint32_t i = 0; i < composition.width; ++i) {
    // Components that are neither constant nor kept get a 0 here as well, which does no harm:
    // Compose lays the value over them afterwards.
    components.emplace_back(composition.ones & (1u << i) ? 1.0f : 0.0f);
  }
  const Value constants = Vector(builder, components);
  if (!composition.is_partial) return constants;
  // The vector of constants is as wide as the target, so each component is found at its own index.
  return Overlay(target.Load(), composition.constants, constants, {0, 1, 2, 3});
}

Value Compose(SpirvBuilder& builder, const InstructionResult& result, const Pointer& target,
              Value value) {
  const Composition composition(result, value);
  const Value background = ComposeBackground(builder, composition, target);
  // Constants are 0 or 1 already, so a result made without the value needs no clamping.
  if (composition.taken == 0) return background;
  // Depth is limited to 0..1 even if the instruction does not ask for it. This happens before the
  // overlay, so kept components are not clamped again.
  if (result.is_clamped || result.target == ResultTarget::kDepth) value = Saturate(value);
  if (background.exists()) {
    return Overlay(background, composition.taken, value, composition.positions);
  }
  // Without a background, every component of the target is taken, and a swizzle gives the whole
  // result.
  return value.Swizzle(std::span(composition.positions).first(composition.width));
}

// Compares bit patterns, so that negative sizes and NaN have a defined place in the order.
Value ClampPointSize(const Context& ctx, Value size) {
  // As signed integers, floats with the sign bit set are negative and fall below a positive
  // minimum, while a NaN with a clear sign bit lies above infinity and becomes the maximum.
  const Value lowest = AsInt(LoadSystemConstant(ctx, SystemConstant::kPointVertexDiameterMin));
  const Value highest = AsInt(LoadSystemConstant(ctx, SystemConstant::kPointVertexDiameterMax));
  return AsFloat(Min(Max(AsInt(size), lowest), highest));
}

void Write(Context& ctx, const InstructionResult& result, const Pointer& target, Value value) {
  Value composed = Compose(ctx.builder, result, target, value);
  // Clamps after composing, so that a constant size is limited too. If the instruction does not
  // write the size, the old one stays as it is.
  if (result.target == ResultTarget::kPointSizeEdgeKill && (result.write_mask & 0b001)) {
    composed = Insert(composed, 0, ClampPointSize(ctx, composed[0]));
  }
  target.Store(composed);
}

void WriteRegister(Context& ctx, const InstructionResult& result, Value value) {
  if (!ctx.guest.registers.exists()) return;
  const Value index = GetStorageAddressingIndex(ctx, result.addressing_mode, result.index, false);
  // The register's pointer is formed inside the lambda, so for a relative index the access chain
  // is emitted only within the bounds check below.
  const auto write = [&] { Write(ctx, result, ctx.guest.registers[index], value); };
  if (result.addressing_mode == InstructionStorageAddressingMode::kAbsolute) {
    write();
  } else {
    // The unsigned comparison covers both ends of the range: an index of -1 becomes 0xFFFFFFFF and
    // fails it too.
    If(AsUint(index) < ctx.register_count, write, kMayFlatten);
  }
}

// An empty pointer means that this translation has no such output, and StoreResult then ignores
// the write.
Pointer GetExportTarget(const Context& ctx, const InstructionResult& result,
                        bool export_address_allowed) {
  switch (result.target) {
    case ResultTarget::kInterpolator:
      return ctx.interpolators[result.index];
    case ResultTarget::kPosition:
      return ctx.vertex.position;
    case ResultTarget::kPointSizeEdgeKill:
      return ctx.vertex.point_size_edge_flag_kill_vertex;
    case ResultTarget::kExportAddress:
      return export_address_allowed ? ctx.memexport.address : Pointer();
    case ResultTarget::kExportData:
      return ctx.memexport.data[result.index];
    case ResultTarget::kColor:
      return ctx.fragment.colors[result.index];
    case ResultTarget::kDepth:
      return ctx.fragment.depth;
    default:
      return {};
  }
}

void MarkWritten(const Pointer& mask, uint32_t index) {
  // The OR keeps the marks of earlier writes: index 2 adds 0b100.
  if (mask.exists()) mask.Store(mask.Load() | (1u << index));
}

}  // namespace

void StoreResult(Context& ctx, const InstructionResult& result, Value value,
                 bool export_address_allowed) {
  if (result.GetUsedWriteMask() == 0) return;
  if (result.target == ResultTarget::kRegister) return WriteRegister(ctx, result, value);

  const Pointer target = GetExportTarget(ctx, result, export_address_allowed);
  if (!target.exists()) return;
  // The mark is emitted at the same place in the control flow as the store, so at run time the
  // mask shows which outputs the shader really reached.
  if (result.target == ResultTarget::kExportData) {
    MarkWritten(ctx.memexport.data_written, result.index);
  } else if (result.target == ResultTarget::kColor) {
    MarkWritten(ctx.interlock.color_written, result.index);
  }
  Write(ctx, result, target, value);
}

}  // namespace qor::graphics::spirv
