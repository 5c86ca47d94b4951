/*
 * Translates one texture instruction into SPIR-V. Operations that set state for later fetches
 * store their operand in a guest variable; the rest go through a dispatcher to a handler that
 * returns components for the result. The handlers and the steps they call share one TextureAccess,
 * so resources must be bound and coordinates computed before anything samples or queries.
 * Components left without a value are stored as 0, which is also how a reported error yields a
 * result.
 */
#include "qor/graphics/spirv/fetch/texture_fetch.h"

#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/fetch/bindings.h"
#include "qor/graphics/spirv/fetch/texture_access.h"
#include "qor/graphics/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

using ucode::FetchOp;
using xenos::FetchOpDimension;

// Does not exist unless the operation only sets state for later fetches.
Pointer GetStateVariable(const Context& ctx, FetchOp opcode) {
  switch (opcode) {
    case FetchOp::kSetLod:
      return ctx.guest.tfetch_lod;
    case FetchOp::kSetGradientH:
      return ctx.guest.tfetch_gradients_h;
    case FetchOp::kSetGradientV:
      return ctx.guest.tfetch_gradients_v;
    default:
      // An empty pointer tells the caller that the operation yields a result instead.
      return {};
  }
}

PerView BindViews(const TextureAccess& access, FetchOpDimension dimension) {
  PerView images;
  // Both views are bound for every fetch because the component signs are known only at run time.
  for (const View view : {kUnsignedView, kSignedView}) {
    const size_t index = FindOrAddTextureBinding(access.ctx, access.fetch_constant(), dimension,
                                                 view == kSignedView);
    images[view] = access.ctx.texture_bindings[index].variable.Load();
  }
  return images;
}

void BindResources(TextureAccess& access) {
  const auto& attributes = access.attributes();
  // A query needs the fraction between levels, and anisotropy needs gradients.
  const bool is_query = access.instruction.opcode == FetchOp::kGetComputedLod;
  // The adjusted filters are part of the sampler's key, so a query and a plain fetch of one
  // constant may get different samplers.
  const size_t sampler = FindOrAddSamplerBinding(
      access.ctx, access.fetch_constant(), attributes.mag_filter, attributes.min_filter,
      is_query ? xenos::TextureFilter::kLinear : attributes.mip_filter,
      access.has_gradients() ? attributes.aniso_filter : xenos::AnisoFilter::kDisabled);
  access.sampler = access.ctx.sampler_bindings[sampler].variable.Load();
  access.images =
      BindViews(access, access.is_3d_fetch() ? FetchOpDimension::k2D : access.dimension());
  // Whether a 3D fetch meets a volume or a stack is known only at run time, so it binds two views
  // of each kind, four images in all.
  if (access.is_3d_fetch()) access.volume_images = BindViews(access, access.dimension());
}

FetchedComponents ReportError(Context& ctx, const char* message, bool is_fatal) {
  ctx.emit_translation_error(message, is_fatal);
  return {};
}

FetchedComponents Sample(TextureAccess& access) {
  BindResources(access);
  // Must precede FetchTexel, which reads the coordinates, sizes and texture kind that this fills
  // in.
  ComputeCoordinates(access);
  return FetchTexel(access);
}

FetchedComponents GetComputedLod(TextureAccess& access) {
  // The query relies on the pixel shader's own derivatives, so a vertex shader, an explicit level
  // or register gradients are reported, and the result reads as zeros.
  if (!access.has_gradients() || access.attributes().use_register_gradients) {
    return ReportError(access.ctx,
                       "getCompTexLOD used with explicit LOD or gradients - contradicts MSDN",
                       /*is_fatal=*/false);
  }
  BindResources(access);
  ComputeCoordinates(access);
  // Only x gets a value; the other components read as 0.
  return {QueryComputedLod(access)};
}

FetchedComponents GetGradients(TextureAccess& access) {
  // Only the operand's derivatives are needed, so no texture or sampler is bound.
  if (access.ctx.is_pixel_shader()) return ComputeCoordinateGradients(access);
  return ReportError(access.ctx, "getGradients used outside a pixel shader", /*is_fatal=*/false);
}

FetchedComponents Dispatch(Context& ctx, const ParsedTextureFetchInstruction& fetch) {
  // The members not listed start empty and are filled by the handler's steps.
  TextureAccess access{ctx, fetch, fetch.GetNonZeroResultComponents()};
  FetchedComponents (*compute)(TextureAccess&) = nullptr;
  switch (fetch.opcode) {
    case FetchOp::kTextureFetch:
      compute = Sample;
      break;
    case FetchOp::kGetComputedLod:
      compute = GetComputedLod;
      break;
    case FetchOp::kGetGradients:
      compute = GetGradients;
      break;
    case FetchOp::kGetWeights:
      // The weight between levels stays 0.
      access.components &= 0b0111;
      compute = ComputeFilterWeights;
      break;
    case FetchOp::kGetBorderColorFraction:
      return ReportError(ctx, "getBCF is unimplemented", /*is_fatal=*/false);
    default:
      return ReportError(ctx, "Unknown texture fetch operation", /*is_fatal=*/true);
  }
  // With nothing to compute, no code is emitted and no binding added. Handlers may therefore count
  // on at least one component.
  return access.components ? compute(access) : FetchedComponents();
}

void StoreFetched(Context& ctx, const InstructionResult& result, const FetchedComponents& fetched) {
  std::vector<Value> used;
  for (uint32_t i : SetBits(result.GetUsedResultComponents())) {
    // Values are packed in ascending component order: if only x and w are used, the vector has two
    // elements, x then w.
    used.push_back(fetched[i].exists() ? fetched[i] : Float(ctx.builder, 0.0f));
  }
  StoreResult(ctx, result, used.empty() ? Value() : Vector(used));
}

}  // namespace

void ProcessTextureFetchInstruction(Context& ctx, const ParsedTextureFetchInstruction& fetch) {
  // Comes before both paths so that state changes are predicated just like fetches.
  UpdateInstructionPredication(ctx, fetch.is_predicated, fetch.predicate_condition);
  if (const Pointer state = GetStateVariable(ctx, fetch.opcode); state.exists()) {
    const InstructionOperand& source = fetch.operands[0];
    // Turns a count into a mask of the lowest components: 3 gives 0b111.
    const uint32_t components = (1u << source.component_count) - 1;
    state.Store(GetOperandComponents(LoadOperandStorage(ctx, source), source, components));
  } else {
    StoreFetched(ctx, fetch.result, Dispatch(ctx, fetch));
  }
}

}  // namespace qor::graphics::spirv
