#pragma once

#include <optional>
#include <vector>

#include "prismark/core/queue/command.h"
#include "prismark/core/render_context.h"
#include "qor/logging/log_limit.h"

namespace prismark {

// The host pixels of a rectangle of guest pixels; neighbours share their edges.
BlitRect ToHostRect(const BlitRect& guest, const RenderScale& scale);

// Chooses the host target that stands for a guest surface at this point of the frame, and does to
// targets what the guest does to their memory without drawing. Renderer thread only.
class HostTargets {
 public:
  // How the command that asks has the surface bound.
  enum class Binding : uint8_t { kPlain, kNoColor, kWithColor };

  explicit HostTargets(RenderContext& render) : render_(render) {}

  // A tiled pass is drawn once, into targets that hold all of its tiles.
  void BeginTiling(const BeginTilingCommand& command);
  void EndTiling(const EndTilingCommand& command);
  bool tiling() const { return tiling_; }
  // The surface at the size at which it is drawn just now.
  GuestSurface AsDrawn(GuestSurface surface) const;

  // Null for no surface, and for one that cannot have a target.
  HostTarget* TargetFor(const GuestSurface& surface, Binding binding = Binding::kPlain);
  // Gives a depth target what the guest has since written to its memory through a colour surface.
  void CarryColorIntoDepth(const GuestSurface& surface, HostTarget& depth);
  // Enlarges the reduced targets of this frame into their full-size ones. `spared` may be null.
  void PromoteReduced(const HostTarget* spared);

  void Clear(const ClearCommand& command);
  // Without a rectangle, all of the target.
  void ClearColorRect(HostTarget& target, const std::optional<GuestRect>& rect,
                      const GuestColor& color);
  void ClearDepthStencilRect(HostTarget& target, const std::optional<GuestRect>& rect,
                             std::optional<float> depth, std::optional<uint8_t> stencil);

 private:
  using Kind = RenderTargets::Kind;

  bool IsShadowMap(const GuestSurface& surface, Binding binding);
  const ResolvedTexture* DepthBehindWords(const HostTarget& color) const;
  template <typename ClearAll, typename Fill>
  void ClearRect(HostTarget& target, const std::optional<GuestRect>& rect, ClearAll clear_all,
                 Fill fill);
  bool FillableTarget(const HostTarget& target);

  RenderContext& render_;
  bool tiling_ = false;
  uint32_t tiled_width_ = 0, tiled_height_ = 0;
  std::vector<std::pair<GuestSurface, HostTarget*>> reduced_used_;
  qor::LogLimit tiling_destination_message_{1}, partial_clear_message_{1};
  qor::LogLimit carried_resolve_message_{1}, carried_words_message_{1};
};

}  // namespace prismark
