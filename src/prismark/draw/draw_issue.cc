// Where a draw lands, and the host draw itself.
#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "prismark/draw/draw_path.h"
#include "prismark/draw/state/pipeline_key.h"
#include "qor/logging/log.h"

namespace prismark {

namespace xenos = qor::graphics::xenos;

bool DrawPath::UsesCrosshairTexture(const DrawContext& draw) {
  constexpr uint32_t kSide = 256;
  const uint32_t used = draw.pixel_shader ? draw.pixel_shader->used_texture_mask() : 0;
  // Must come before the bit scan: for an empty mask it gives 32, which is no valid fetch
  // constant.
  if (used == 0) return false;
  // Only the lowest fetch constant in use is examined, slot 2 for a mask of 0b1100. Fetch
  // constants hold sizes less one, so a side of 256 is compared as 255.
  const xenos::yu_gpu_texture_fetch_t first = draw.regs.GetTextureFetch(std::countr_zero(used));
  return first.format == xenos::TextureFormat::k_8_8_8_8 && first.size_2d().width == kSide - 1 &&
         first.size_2d().height == kSide - 1;
}

void DrawPath::WatchForScopeMask(const DrawContext& draw) {
  ScopeWatch& scope = settings_.scope;
  const bool research = scope.research != ScopeWatch::Research::kOff;
  if (!scope.mask && !research) return;
  // The first surface that is not null leads. A draw without any gives a null lead, which
  // IsMainSize answers with false.
  const auto first = std::ranges::find_if(draw.surfaces, std::identity());
  const HostTarget* lead = first == draw.surfaces.end() ? nullptr : *first;
  // Only ever raised here, so one matching draw is enough whatever follows it.
  if (scope.mask && IsMainSize(lead) && IsScopeMask(draw.hashes())) scope_mask_seen_ = true;
  if (research) LogScopeResearch(draw, lead, scope);
}

bool DrawPath::IsClassified(const DrawContext& draw) const {
  const HudSettings& hud = settings_.hud;
  const RenderScale& scale = draw.reference->scale;
  // A box matters only if the axes are scaled unequally, such as 2.0 by 1.5; at equal scales it
  // would change nothing. `draw.reference` must be set before this is asked.
  return hud.hud_2d_after_composite && (hud.scaled() || (hud.hud_aspect_box && scale.x != scale.y));
}

bool DrawPath::IsCutToLens(const DrawContext& draw) const {
  // A lens width of 0 means that there is no lens to cut to.
  return settings_.scope.lens.width != 0 && draw.main_size && DrawsSprites(draw.hashes());
}

// Returns where an oversize element is drawn first, stretched, so that it covers the screen.
std::optional<HostArea> DrawPath::Place(DrawContext& draw) {
  const HudSettings& hud = settings_.hud;
  const HostTarget& reference = *draw.reference;
  const HudTarget target{static_cast<double>(reference.guest_width),
                         static_cast<double>(reference.guest_height), reference.scale.x,
                         reference.scale.y};
  // The same test makes WantsVertexConstants record the constants, so they are there for the
  // classification below. If the two ever disagree, elements would be classified without them.
  const bool classified = IsClassified(draw);
  HudPlacement placement{.side = hud.hud_side_default};
  if (classified) {
    placement = hud_.ClassifyHudDraw({draw.copies, draw.vertex_count(), draw.hashes().vertex,
                                      draw.constants, UsesCrosshairTexture(draw)},
                                     hud);
  }
  // Without the box the mapping starts out plain. Menu frames skip the player's scale, so menus
  // keep the mapping chosen here.
  PixelMapping mapping = hud.hud_aspect_box ? PlaceInBox(placement, target) : target.plain();
  if (classified && !hud_.menu_frame()) ApplyPlayerScale(placement, hud, target, mapping);
  draw.area = mapping.Map(draw.viewport, draw.scissor);
  // A backdrop is worth a second draw only for an oversize element whose mapping differs from the
  // plain one; otherwise both draws would cover the same area.
  if (placement.mode != HudPlacement::Mode::kOversize || mapping == target.plain()) {
    return std::nullopt;
  }
  return target.plain().Map(draw.viewport, draw.scissor);
}

void DrawPath::CutReticle(DrawContext& draw, std::optional<HostArea>& backdrop) const {
  const ScopeWatch& scope = settings_.scope;
  // Empty when the quad's extent cannot be worked out. Such a sprite is not treated as the reticle
  // and keeps its scissor.
  const auto clip = HudClipExtent(draw.copies, draw.vertex_count(), draw.constants);
  const bool is_reticle = clip && IsReticleSized(*clip);
  if (is_reticle) {
    draw.area.scissor = CutToLens(draw.area.scissor, scope.lens);
    // The backdrop is drawn too, so an uncut one would show the reticle outside the lens.
    if (backdrop) backdrop->scissor = CutToLens(backdrop->scissor, scope.lens);
  }
  if (scope.research == ScopeWatch::Research::kOff) return;
  QOR_LOG_INFO("[prismark] scope research: a sprite quad{}{}",
               clip ? fmt::format(" at clip x {:.2f}..{:.2f} y {:.2f}..{:.2f}", clip->x0, clip->x1,
                                  clip->y0, clip->y1)
                    : " not placed",
               is_reticle ? ": the reticle, cut to the lens" : "");
}

void DrawPath::SetDynamicState(const DrawContext& draw) {
  // The reference value has no effect without the stencil test, so it is left as it was.
  if (draw.state.stencil_test) context()->SetStencilRef(GetStencilMasks(draw).stencilref);
  context()->SetBlendFactors(draw.regs.Get<Float4>(qor::graphics::regno::RB_BLEND_RED));
}

bool DrawPath::Issue(DrawContext& draw) {
  // Place sets the area that CutReticle then narrows, so both must be done before either area
  // reaches the context below.
  std::optional<HostArea> backdrop = Place(draw);
  ObserveCamera(draw);
  if (IsCutToLens(draw)) CutReticle(draw, backdrop);
  SetDynamicState(draw);
  diagnostics_.ProbePlaced(draw, frame());

  const std::optional<HostGeometry> geometry = primitives_->GetGeometry(draw.primitives);
  if (!geometry) return false;
  // Kept in the draw because DrawInternal hands it to ObserveDrawn afterwards.
  draw.geometry = *geometry;
  if (backdrop) {
    // Goes first so that the properly placed element lies on top of its stretched copy. The result
    // of this draw is not looked at; the second one alone decides whether the issue succeeded.
    context_cache_.SetArea(context(), *backdrop);
    geometry->Draw(context());
  }
  context_cache_.SetArea(context(), draw.area);
  return geometry->Draw(context());
}

}  // namespace prismark
