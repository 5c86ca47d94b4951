/*
 * Chooses a placement for each 2D draw from its extent in clip space and from what earlier draws
 * left behind. ClassifyHudDraw finds the extent, lets ClassifyPlaced try its rules in order or
 * falls back on ClassifyUnplaced, and remembers placed draws for those that follow. EndHudFrame
 * must come after a frame's last draw: it turns what the frame has shown into the menu state of
 * the next one and forgets the frame's panels and last placement. Counters and log text gather
 * over frames until TakeHudLog takes them.
 */
#include "prismark/draw/hud/hud_classifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "qor/logging/log.h"

namespace prismark {
namespace {

using Mode = HudPlacement::Mode;
using Kind = std::pair<std::string_view, HudPlacement>;

// 0, 0.5 or 1 for a coordinate below, within or above the middle band.
float Third(double centre) {
  constexpr double kMiddleBand = 0.34;
  return centre < -kMiddleBand ? 0 : centre > kMiddleBand ? 1 : 0.5f;
}

// Clip y grows upwards but `anchor_v` grows downwards, hence the flip: an element centred at y =
// -0.8 gets `anchor_v` 1, the bottom.
HudPlacement Anchored(const Extent& clip, Mode mode, float side = 0.5f) {
  return {.mode = mode,
          .side = side,
          .anchor_v = 1 - Third(clip.centre_y()),
          .anchor_h = Third(clip.centre_x())};
}

// Tests run from widest to narrowest. An element from -1.1 to 1.1 is also wider than 1.8, so the
// oversize test must come first. One from -1 to -0.9 touches the edge but is too narrow to be
// stretched to it, and is left to the later rules.
std::optional<Kind> AsWideElement(const Extent& clip) {
  constexpr double kPastEdge = 1.02, kNearEdge = 0.97;
  constexpr double kFullWidth = 1.8, kEdgeWidth = 0.15;
  if (clip.x0 < -kPastEdge && clip.x1 > kPastEdge) {
    return Kind{"oversize, twice", Anchored(clip, Mode::kOversize)};
  }
  if (clip.width() >= kFullWidth) return Kind{"stretched", Anchored(clip, Mode::kStretched)};
  if (clip.width() < kEdgeWidth) return std::nullopt;
  if (clip.x0 <= -kNearEdge) return Kind{"to the left edge", Anchored(clip, Mode::kLeftEdge)};
  if (clip.x1 >= kNearEdge) return Kind{"to the right edge", Anchored(clip, Mode::kRightEdge)};
  return std::nullopt;
}

// This band is wider than the one in Third: an element centred at 0.37 keeps side 0.5 although its
// `anchor_h` is already 1.
Kind AsPlainElement(const Extent& clip, bool to_edges) {
  constexpr double kSideBand = 0.4;
  if (to_edges && clip.centre_x() <= -kSideBand) return {"left", Anchored(clip, Mode::kPlain, 0)};
  if (to_edges && clip.centre_x() >= kSideBand) return {"right", Anchored(clip, Mode::kPlain, 1)};
  return {"middle", Anchored(clip, Mode::kPlain)};
}

// A 2D transform's third row has nothing but z.
bool LooksLike3d(const VertexConstants& constants) {
  if (constants.size() < 3) return false;
  const Float4& row = constants.values[2];
  return std::abs(row[0]) > 0.0001f || std::abs(row[1]) > 0.0001f || std::abs(row[3]) > 0.001f;
}

bool Contains(const Extent& panel, const Extent& clip) {
  constexpr double kMargin = 0.005;
  return clip.x0 >= panel.x0 - kMargin && clip.x1 <= panel.x1 + kMargin &&
         clip.y0 >= panel.y0 - kMargin && clip.y1 <= panel.y1 + kMargin;
}

bool IsMarkerSized(const Extent& clip) {
  // Clip space spans 2 units, hence the halves. In the 1280 x 720 layout, 0.05 x 0.05 is 32 x 18
  // pixels, which passes: neither too small, too large nor too long for its height.
  const auto [shorter, longer] =
      std::minmax({clip.width() * kHudLayoutWidth / 2, clip.height() * kHudLayoutHeight / 2});
  return shorter >= 6 && longer <= 44 && longer <= 2.5 * shorter;
}

// Sideways the edges must match within 0.01, so an oversize draw does not count. Vertically it may
// reach past the screen.
bool CoversScreen(const Extent& clip) {
  return clip.x0 >= -1.01 && clip.x0 <= -0.99 && clip.x1 >= 0.99 && clip.x1 <= 1.01 &&
         clip.y0 <= -0.99 && clip.y1 >= 0.99;
}

// Menu frames gather no panels, because their plain elements all get side 0.5.
bool IsPanel(const HudPlacement& placement) {
  const Extent& clip = placement.clip;
  return placement.mode == Mode::kPlain && placement.side != 0.5f && clip.height() >= 0.2 &&
         clip.height() < 1.9 && clip.width() >= 0.12;
}

std::string FirstConstantsText(const VertexConstants& constants) {
  std::string text;
  for (uint32_t i = 0; i < std::min(constants.size(), 6u); ++i) {
    text +=
        fmt::format(" c{}({:.3f})", constants.registers[i], fmt::join(constants.values[i], " "));
  }
  return text;
}

}  // namespace

HudPlacement HudClassifier::ClassifyHudDraw(const HudDraw& draw, const HudSettings& settings) {
  ++counters_.draws;
  const std::optional<Extent> quad = FiniteInlineExtent(draw.copies, draw.vertex_count);
  const auto clip = quad ? FindClipExtent(*quad, draw.constants) : std::nullopt;
  auto [kind, placement] = clip ? ClassifyPlaced(draw, clip->extent, settings.hud_edges)
                                : ClassifyUnplaced(draw, quad.has_value());
  if (clip) {
    // A verdict copied from a panel or from the last draw still carries that element's extent. It
    // must become this draw's own before Remember, or the next glyph would be compared with the
    // wrong place.
    placement.clip = clip->extent;
    Count(placement);
    Remember(draw, placement);
  }
  if (settings.hud_debug) Log(draw, kind, quad, clip);
  return placement;
}

HudClassifier::Verdict HudClassifier::ClassifyUnplaced(const HudDraw& draw, bool has_quad) {
  // Only a draw without a readable quad can pass for a mesh. Having seen one keeps the next frame
  // from being taken for a menu.
  if (!has_quad && LooksLike3d(draw.constants)) {
    hud_3d_seen_ = true;
    ++counters_.stretched;
    return {"3D mesh, as the view", {.mode = Mode::kStretched}};
  }
  ++counters_.unknown;
  // `last_` is not updated by unplaced draws, so a run of them follows the same placed one.
  if (last_ && last_->mode == Mode::kPlain) return {"unknown, as the last", *last_};
  return {"unknown", {}};
}

HudClassifier::Verdict HudClassifier::ClassifyPlaced(const HudDraw& draw, const Extent& clip,
                                                     bool edges) {
  // The first rule that answers wins. Panels come before markers, so that a small icon within a
  // panel moves with the panel, and AsPlainElement comes last because it has an answer for
  // everything.
  if (const auto verdict = AsWideElement(clip)) return *verdict;
  if (const auto verdict = AsPartOfPanel(clip)) return *verdict;
  if (const auto verdict = AsWorldMarker(draw, clip)) return *verdict;
  if (const auto verdict = AsContinuation(draw, clip)) return *verdict;
  return AsPlainElement(clip, edges && !hud_menu_frame_);
}

std::optional<HudClassifier::Verdict> HudClassifier::AsPartOfPanel(const Extent& clip) const {
  // Newest first: where panels overlap, the one drawn later takes the element.
  for (auto panel = panels_.rbegin(); panel != panels_.rend(); ++panel) {
    if (Contains(panel->clip, clip)) return Verdict{"in a panel", *panel};
  }
  return std::nullopt;
}

std::optional<HudClassifier::Verdict> HudClassifier::AsWorldMarker(const HudDraw& draw,
                                                                   const Extent& clip) const {
  constexpr double kRadius = 48;
  double marker_x = -1;
  if (hud_menu_frame_ || draw.uses_crosshair_texture || !IsMarkerSized(clip) ||
      !markers_.Near((clip.centre_x() + 1) / 2 * kHudLayoutWidth,
                     (1 - clip.centre_y()) / 2 * kHudLayoutHeight, kRadius, &marker_x)) {
    return std::nullopt;
  }
  HudPlacement placement = Anchored(clip, Mode::kWorldMarker);
  // With the marker's own x, all pieces near one marker get the same sideways shift in PlaceInBox
  // and do not drift apart.
  if (!hud_3d_last_frame_) placement.marker_x = marker_x;
  return Verdict{"world marker", placement};
}

// The glyphs of a line of text stay together.
std::optional<HudClassifier::Verdict> HudClassifier::AsContinuation(const HudDraw& draw,
                                                                    const Extent& clip) const {
  if (!last_ || last_->mode != Mode::kPlain || last_vertex_hash_ != draw.vertex_hash) {
    return std::nullopt;
  }
  const Extent& last = last_->clip;
  const bool same_line = last.y1 >= clip.y0 && clip.y1 >= last.y0;
  // After a glyph at 0.10..0.14 the next may start from 0.08 to 0.29. Each glyph becomes the last
  // in turn, so a long line keeps the side of its first glyph even where it crosses into another
  // band.
  const bool follows = clip.x0 >= last.x0 - 0.02 && clip.x0 <= last.x1 + 0.15;
  return same_line && follows ? std::optional(Verdict{"as the last", *last_}) : std::nullopt;
}

// Each placed draw adds to exactly one of stretched, left, right and middle. A world marker has
// side 0.5, so it counts as middle and again as a marker.
void HudClassifier::Count(const HudPlacement& placement) {
  const Mode mode = placement.mode;
  if (mode == Mode::kStretched || mode == Mode::kOversize) {
    ++counters_.stretched;
  } else if (mode == Mode::kLeftEdge || placement.side == 0) {
    ++counters_.left;
  } else if (mode == Mode::kRightEdge || placement.side == 1) {
    ++counters_.right;
  } else {
    ++counters_.middle;
  }
  if (mode == Mode::kWorldMarker) ++counters_.markers;
}

void HudClassifier::Remember(const HudDraw& draw, const HudPlacement& placement) {
  if (CoversScreen(placement.clip)) hud_fullscreen_seen_ = true;
  last_ = placement;
  last_vertex_hash_ = draw.vertex_hash;
  if (IsPanel(placement)) panels_.push_back(placement);
}

void HudClassifier::EndHudFrame(bool menu_signalled) {
  // Decided before the flags are cleared below. A full-screen draw is known only once it has come,
  // so it makes the following frame a menu, not its own.
  hud_menu_frame_ = (hud_fullscreen_seen_ || menu_signalled) && !hud_3d_seen_;
  if (hud_menu_frame_) ++counters_.menu_frames;
  hud_3d_last_frame_ = std::exchange(hud_3d_seen_, false);
  hud_fullscreen_seen_ = false;
  last_.reset();
  panels_.clear();
  markers_.EndFrame();
  crosshair_hidden_.EndFrame();
}

// Writes two things: a line at once for a new pair of vertex hash and kind, at most 400 in all,
// and up to 12 entries of text for the next summary. `seen_kinds_` keeps the view itself, so the
// names of kinds must be string literals.
void HudClassifier::Log(const HudDraw& draw, std::string_view kind,
                        const std::optional<Extent>& quad, const std::optional<ClipExtent>& clip) {
  constexpr size_t kMostKinds = 400;
  constexpr uint32_t kMostEntries = 12;
  const Extent own = quad.value_or(Extent());
  const Extent placed = clip ? clip->extent : Extent();
  const auto quad_text = [&] {
    return fmt::format("quad {} x {:.2f}..{:.2f} y {:.2f}..{:.2f}", quad ? draw.vertex_count : 0,
                       own.x0, own.x1, own.y0, own.y1);
  };
  if (seen_kinds_.size() < kMostKinds && seen_kinds_.emplace(draw.vertex_hash, kind).second) {
    QOR_LOG_INFO(
        "[prismark] HUD kind: vs {:016X} -> {} ({}, clip x {:.2f}..{:.2f} y {:.2f}..{:.2f}, {} "
        "registers, phase {})",
        draw.vertex_hash, kind, quad_text(), placed.x0, placed.x1, placed.y0, placed.y1,
        draw.constants.size(), hud_menu_frame_ ? "menu" : "game");
  }
  if (log_entries_ == kMostEntries) return;
  ++log_entries_;
  const std::string transform =
      clip ? fmt::format("{} c{}", clip->by_columns ? "columns" : "rows", clip->first_register)
           : "none";
  log_ += fmt::format(" [{}; {}: x {:.2f}..{:.2f} -> {}{};{}]", quad_text(), transform, placed.x0,
                      placed.x1, kind, hud_menu_frame_ ? " (menu)" : "",
                      FirstConstantsText(draw.constants));
}

// Starts a new period for the counters and the entries together. The kinds already seen stay, so
// they are not announced again.
std::string HudClassifier::TakeHudLog() {
  const Counters n = std::exchange(counters_, {});
  log_entries_ = 0;
  return fmt::format(
      "{} draws ({} stretched full width, {} left, {} right, {} middle, {} place unknown; {} world "
      "markers; {} menu frames);{}",
      n.draws, n.stretched, n.left, n.right, n.middle, n.unknown, n.markers, n.menu_frames,
      std::exchange(log_, {}));
}

}  // namespace prismark
