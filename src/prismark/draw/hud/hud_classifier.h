#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "prismark/draw/hud/hud_markers.h"
#include "prismark/draw/hud/hud_placement.h"
#include "prismark/draw/notes/frame_held.h"

namespace prismark {

// One draw of the 2D layer.
struct HudDraw {
  std::span<const GuestCopy> copies;
  uint32_t vertex_count = 0;
  uint64_t vertex_hash = 0;
  VertexConstants constants;
  // Its first texture is the one that holds the crosshair.
  bool uses_crosshair_texture = false;
};

// Tells from its geometry, and from the frame's earlier draws, which part of the HUD a draw
// belongs to. Renderer thread only.
class HudClassifier {
 public:
  HudPlacement ClassifyHudDraw(const HudDraw& draw, const HudSettings& settings);
  // Decides whether the next frame shows a menu, which is kept in one piece.
  void EndHudFrame(bool menu_signalled);
  bool menu_frame() const { return hud_menu_frame_; }
  // Where the game has placed the markers over points of the world.
  HudMarkers& markers() { return markers_; }
  // The game hides its crosshair, noted in order with its draws: for the draws of this frame and
  // of the next one.
  void HideCrosshair() { crosshair_hidden_.Note(true); }
  bool crosshair_hidden() const { return crosshair_hidden_.Holds(); }
  // The summary since the last call.
  std::string TakeHudLog();

 private:
  struct Counters {
    uint64_t draws = 0, stretched = 0, left = 0, right = 0, middle = 0, unknown = 0;
    uint64_t markers = 0, menu_frames = 0;
  };

  // With the name of the rule that gave it, for the log.
  using Verdict = std::pair<std::string_view, HudPlacement>;

  Verdict ClassifyUnplaced(const HudDraw& draw, bool has_quad);
  Verdict ClassifyPlaced(const HudDraw& draw, const Extent& clip, bool edges);
  std::optional<Verdict> AsPartOfPanel(const Extent& clip) const;
  std::optional<Verdict> AsWorldMarker(const HudDraw& draw, const Extent& clip) const;
  std::optional<Verdict> AsContinuation(const HudDraw& draw, const Extent& clip) const;
  void Count(const HudPlacement& placement);
  void Remember(const HudDraw& draw, const HudPlacement& placement);
  void Log(const HudDraw& draw, std::string_view kind, const std::optional<Extent>& quad,
           const std::optional<ClipExtent>& clip);

  bool hud_menu_frame_ = false;
  bool hud_3d_seen_ = false;
  bool hud_3d_last_frame_ = false;
  bool hud_fullscreen_seen_ = false;
  std::optional<HudPlacement> last_;
  uint64_t last_vertex_hash_ = 0;
  // Large elements at a side; what lies within one goes with it.
  std::vector<HudPlacement> panels_;
  HudMarkers markers_;
  FrameHeld<bool> crosshair_hidden_;

  Counters counters_;
  std::string log_;
  uint32_t log_entries_ = 0;
  std::set<std::pair<uint64_t, std::string_view>> seen_kinds_;
};

}  // namespace prismark
