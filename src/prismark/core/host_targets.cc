/*
 * Finds the host target that a guest surface is drawn into, and clears, fills and copies such
 * targets. Lookups go through TargetFor, which first enlarges the surface if a tiled pass is open
 * and then chooses between the normal, shadow and reduced kinds. The reduced targets it hands out
 * are listed until PromoteReduced copies them to full size and empties the list. Clears use the
 * same lookup, so they reach the target that draws at that moment would use, and then share one
 * path that decides between a whole clear and a fill.
 */
#include "prismark/core/host_targets.h"

#include <algorithm>
#include <cmath>

#include "qor/logging/log.h"

namespace prismark {
namespace {

BlitRect WholeHostRect(const HostTarget& target) { return {0, 0, target.width, target.height}; }

// The right and bottom edges are clamped against the left and top ones already cut, so the
// unsigned sizes cannot wrap. In a target 100 wide, a rectangle from 120 to 150 becomes 100 to
// 100, and one from 80 to 60 becomes 80 to 80: both have width 0.
BlitRect CutToTarget(const GuestRect& rect, const HostTarget& target) {
  const auto width = static_cast<int32_t>(target.guest_width);
  const auto height = static_cast<int32_t>(target.guest_height);
  const int32_t left = std::clamp(rect.left, 0, width);
  const int32_t top = std::clamp(rect.top, 0, height);
  return {left, top, static_cast<uint32_t>(std::clamp(rect.right, left, width) - left),
          static_cast<uint32_t>(std::clamp(rect.bottom, top, height) - top)};
}

}  // namespace

// Rounds the edges and takes the size from their difference, instead of rounding the size. At a
// scale of 0.75 the guest pixel at 1 covers host 1 to 2, and its neighbour at 2 covers host 2 to
// 2. A small rectangle can thus come out empty, but no gap or overlap appears.
BlitRect ToHostRect(const BlitRect& guest, const RenderScale& scale) {
  const auto edge = [](double place, float factor) {
    return static_cast<int32_t>(std::floor(place * factor + 0.5));
  };
  const int32_t x = edge(guest.x, scale.x), y = edge(guest.y, scale.y);
  // The factor 1.0 makes the sum a double, so that a negative x is not turned unsigned by adding
  // the width.
  return {x, y, static_cast<uint32_t>(edge(1.0 * guest.x + guest.width, scale.x) - x),
          static_cast<uint32_t>(edge(1.0 * guest.y + guest.height, scale.y) - y)};
}

void HostTargets::BeginTiling(const BeginTilingCommand& command) {
  tiling_ = true;
  // The size outlives EndTiling, so a pass of the same size in a later frame is not logged again.
  if (command.width == tiled_width_ && command.height == tiled_height_) return;
  tiled_width_ = command.width;
  tiled_height_ = command.height;
  QOR_LOG_INFO("[prismark] a tiled pass of {} tiles: drawn once, into targets of {}x{}",
               command.tile_count, tiled_width_, tiled_height_);
}

void HostTargets::EndTiling(const EndTilingCommand& command) {
  tiling_ = false;
  if (command.has_destination && tiling_destination_message_.Take()) {
    QOR_LOG_WARN("[prismark] EndTiling with a resolve destination: not supported yet");
  }
}

// Each dimension can only grow: in a tiled pass of 1280x720 a surface of 1280x256 becomes
// 1280x720. An address of 0 means no surface and is left as it is.
GuestSurface HostTargets::AsDrawn(GuestSurface surface) const {
  if (tiling_ && surface.address != 0) {
    surface.width = std::max(surface.width, tiled_width_);
    surface.height = std::max(surface.height, tiled_height_);
  }
  return surface;
}

HostTarget* HostTargets::TargetFor(const GuestSurface& bound, Binding binding) {
  if (bound.address == 0) return nullptr;
  const GuestSurface surface = AsDrawn(bound);
  // Tested on the enlarged surface, so that one tile of an output-sized pass is treated like the
  // whole output.
  if (!render_.IsOutputSized(surface)) {
    return render_.targets.Get(surface,
                               IsShadowMap(surface, binding) ? Kind::kShadow : Kind::kNormal);
  }
  if (!render_.draws_reduced()) return render_.targets.Get(surface);

  HostTarget* target = render_.targets.Get(surface, Kind::kReduced);
  const auto is_target = [target](const auto& used) { return used.second == target; };
  // Lists each target once however many draws use it, as PromoteReduced makes one copy for each
  // entry. A failed lookup is not listed.
  if (target && std::ranges::none_of(reduced_used_, is_target)) {
    reduced_used_.emplace_back(surface, target);
  }
  return target;
}

// A shadow map shows itself by being drawn with no colour target, and stays one from then on.
bool HostTargets::IsShadowMap(const GuestSurface& surface, Binding binding) {
  RenderTargets& targets = render_.targets;
  // With equal scales there is nothing to tell apart, so no surface is marked and the normal kind
  // serves.
  const bool has_own_scale = targets.scale(Kind::kShadow) != targets.scale();
  // A colour target beside it rules the shadow kind out for this use, even for a surface marked
  // earlier.
  if (!has_own_scale || !surface.depth || binding == Binding::kWithColor) return false;
  // Tested before the binding, so that a plain lookup, which cannot mark a surface, still finds
  // one that is marked. It also keeps the message below to the first time.
  if (targets.shadow_surfaces().contains(RenderTargets::SurfaceKey(surface))) return true;
  if (binding != Binding::kNoColor) return false;
  targets.MarkShadow(surface);
  QOR_LOG_INFO(
      "[prismark] shadow map: the {}x{} depth surface at EDRAM base {} (pitch {}), drawn with no "
      "color target, at the shadow scale {:.4f} (D92)",
      surface.width, surface.height, surface.edram_base(), surface.pitch(),
      targets.scale(Kind::kShadow).x);
  return true;
}

// The depth resolve that the target's last draw read as words, unless that has changed since.
const ResolvedTexture* HostTargets::DepthBehindWords(const HostTarget& color) const {
  if (color.packed_read_address == 0) return nullptr;
  const ResolvedTexture* read = render_.resolved.FindNewest(color.packed_read_address);
  // The serial must still be the one noted at the read. If the resolve has been touched since, its
  // depth may no longer match the words, and the caller falls back to unpacking the words
  // themselves.
  const bool usable =
      read && read->touch_serial == color.packed_read_serial && read->view_2d && !read->shadow;
  return usable ? read : nullptr;
}

void HostTargets::CarryColorIntoDepth(const GuestSurface& surface, HostTarget& depth) {
  // The colour target is sought in the kind of the depth target, so that a reduced depth is paired
  // with a reduced colour target.
  const Kind kind = depth.reduced ? Kind::kReduced : depth.shadow ? Kind::kShadow : Kind::kNormal;
  const HostTarget* color =
      render_.targets.FindColorOverDepth(AsDrawn(surface), kind, depth.write_serial);
  if (!color) return;

  // Guest pixels that both targets hold. The rectangle is scaled separately for source and
  // destination below, since their scales may differ.
  BlitRect area{0, 0, std::min(color->guest_width, depth.guest_width),
                std::min(color->guest_height, depth.guest_height)};
  const ResolvedTexture* read = DepthBehindWords(*color);
  if (read) {
    // The resolve may be smaller than either target, and nothing outside it can be read.
    area.width = std::min(area.width, read->guest_width);
    area.height = std::min(area.height, read->guest_height);
    // Copying the resolve's own depth avoids the detour through packed colour words.
    render_.blitter.Copy(render_.context(), read->view_2d, Blitter::Source::kDepthToDepth,
                         ToHostRect(area, read->scale), depth.target_view,
                         ToHostRect(area, depth.scale));
  } else {
    render_.blitter.Copy(render_.context(), color->shader_view, Blitter::Source::kPackedToDepth,
                         ToHostRect(area, color->scale), depth.target_view,
                         ToHostRect(area, depth.scale),
                         {.float24 = depth.float_depth, .tile_scale = color->scale.x});
  }
  render_.StampPassWrite(depth);

  // Each of the two routes has its own limit, so the first use of one does not silence the other.
  if (!(read ? carried_resolve_message_ : carried_words_message_).Take()) return;
  QOR_LOG_INFO(
      "[prismark] the {}x{} depth at EDRAM base {} takes the words a {}x{} k_8_8_8_8 color target "
      "drawn at the same base wrote: {} (D113)",
      depth.guest_width, depth.guest_height, surface.edram_base(), color->guest_width,
      color->guest_height,
      read ? "the depth of the resolve those words were read from"
           : "the words' depth, tile halves swapped");
}

// Handles the targets listed since the last call. A null `spared` matches no entry, so nothing is
// held back.
void HostTargets::PromoteReduced(const HostTarget* spared) {
  for (const auto& [surface, reduced] : reduced_used_) {
    if (reduced == spared) continue;
    // The listed surface already has its enlarged size, so this finds the right full-size target
    // even after the tiled pass has ended.
    HostTarget* full = render_.targets.Get(surface);
    if (!full || reduced->samples > 1) continue;
    render_.blitter.Copy(render_.context(), reduced->shader_view,
                         reduced->depth ? Blitter::Source::kDepthToDepth : Blitter::Source::kScaled,
                         WholeHostRect(*reduced), full->target_view, WholeHostRect(*full));
    render_.Stamp(*full);
  }
  // The spared target is dropped too; TargetFor lists it again at its next use.
  reduced_used_.clear();
  render_.ForgetDrawBindings();
}

void HostTargets::Clear(const ClearCommand& command) {
  bool names_color = false;
  for (const GuestSurface& surface : command.surfaces.color) {
    // Counts bound colour surfaces even if the command clears only depth, since their presence is
    // what tells an ordinary depth surface from a shadow map.
    names_color |= surface.address != 0;
    HostTarget* target = TargetFor(surface);
    if (target && command.color) ClearColorRect(*target, command.rect, *command.color);
  }
  if (!command.clears_depth && !command.clears_stencil) return;
  // A clear that names no colour surface can therefore mark its depth surface as a shadow map
  // before any draw.
  HostTarget* target =
      TargetFor(command.surfaces.depth, names_color ? Binding::kPlain : Binding::kNoColor);
  if (!target) return;
  // An empty optional stands for the part, depth or stencil, that the clear must keep.
  ClearDepthStencilRect(*target, command.rect,
                        command.clears_depth ? std::optional<float>(command.depth) : std::nullopt,
                        command.clears_stencil ? std::optional(command.stencil) : std::nullopt);
}

template <typename ClearAll, typename Fill>
void HostTargets::ClearRect(HostTarget& target, const std::optional<GuestRect>& rect,
                            ClearAll clear_all, Fill fill) {
  const BlitRect whole{0, 0, target.guest_width, target.guest_height};
  const BlitRect area = rect ? CutToTarget(*rect, target) : whole;
  // Compared after the cut, so a rectangle that reaches past every edge also takes the whole
  // clear, which works for multisampled targets too. An empty area fails the size test first and
  // so causes no warning.
  if (area == whole) {
    clear_all();
  } else if (area.width != 0 && area.height != 0 && FillableTarget(target)) {
    fill(ToHostRect(area, target.scale));
  }
  render_.StampPassWrite(target);
}

void HostTargets::ClearColorRect(HostTarget& target, const std::optional<GuestRect>& rect,
                                 const GuestColor& color) {
  gfx::Context* context = render_.context();
  ClearRect(
      target, rect, [&] { context->ClearRenderTarget(target.target_view, color); },
      [&](const BlitRect& area) {
        render_.blitter.FillColor(context, target.target_view, area, color);
      });
}

void HostTargets::ClearDepthStencilRect(HostTarget& target, const std::optional<GuestRect>& rect,
                                        std::optional<float> depth,
                                        std::optional<uint8_t> stencil) {
  gfx::Context* context = render_.context();
  // Both lambdas capture by reference, which holds because ClearRect calls them before it returns.
  ClearRect(
      target, rect, [&] { context->ClearDepthStencil(target.target_view, depth, stencil); },
      [&](const BlitRect& area) {
        render_.blitter.FillDepthStencil(context, target.target_view, area, depth, stencil);
      });
}

bool HostTargets::FillableTarget(const HostTarget& target) {
  if (target.samples == 1) return true;
  if (partial_clear_message_.Take()) {
    QOR_LOG_WARN(
        "[prismark] a clear of part of a {}x{} target with {} samples was skipped: not supported",
        target.guest_width, target.guest_height, target.samples);
  }
  return false;
}

}  // namespace prismark
