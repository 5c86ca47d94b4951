/*
 * Logs a few texel values of the picture at successive points of chosen frames, so that the log
 * shows at which step the picture changes. AtComposite opens a followed frame by storing its
 * colour texture in composite_; the other hooks test that pointer and return at once while it is
 * empty. AtPresent takes the pointer out again, which closes the frame, so it has to come after
 * the other hooks. CountFrame picks the frames, and ScopeProbe does the readback.
 */
#include "prismark/core/effects/scope_research.h"

#include <algorithm>
#include <cstdlib>

#include "qor/base/environment.h"
#include "qor/logging/log.h"

namespace prismark {

using Research = ScopeWatch::Research;

ScopeResearch::ScopeResearch(RenderContext& render) : render_(render) {
  constexpr int32_t kUsualFrame = 40;
  if (const auto text = qor::GetEnv("PMX_SCOPE_RESEARCH")) {
    const int32_t frame = std::atoi(text->c_str());
    // atoi gives 0 for text that is not a number, so "on", "1" and "-5" select scoped frame 40,
    // while "55" selects 55.
    first_frame_ = frame >= 2 ? frame : kUsualFrame;
  }
}

// Call it once per composited frame, because it advances the counters. With first_frame_ at 40,
// the 40th and 41st scoped frames give kScoped, and the 90th and 91st counted plain frames give
// kNotScoped.
Research ScopeResearch::CountFrame(bool scoped) {
  constexpr int32_t kFirstPlainFrame = 90;
  const auto is_in_pair = [](int32_t frame, int32_t first) {
    // Subtracting from the count, instead of adding to first, cannot overflow even when first is
    // the largest int32_t.
    return frame == first || frame - 1 == first;
  };
  if (!first_frame_) return Research::kOff;
  if (scoped)
    return is_in_pair(++scoped_frames_, *first_frame_) ? Research::kScoped : Research::kOff;
  // The && leaves plain_frames_ alone until a scoped frame has been counted. Later scoped frames
  // do not restart it.
  return scoped_frames_ != 0 && is_in_pair(++plain_frames_, kFirstPlainFrame) ? Research::kNotScoped
                                                                              : Research::kOff;
}

Research ScopeResearch::AtComposite(bool scoped, gfx::Texture* color) {
  const Research level = CountFrame(scoped);
  // This doubles as the flag behind following(), so a followed frame needs a non-null color.
  // Storing null otherwise also ends a frame that was never presented.
  composite_ = level != Research::kOff ? color : nullptr;
  draw_probes_ = 0;
  if (following()) {
    QOR_LOG_INFO("[prismark] scope research: the composite on {}", fmt::ptr(color));
    ScopeProbe("the composite", color);
  }
  return level;
}

void ScopeResearch::AfterDraw(gfx::Texture* color) {
  // Each probe waits for the GPU four times, so this limits the draws of one followed frame to 880
  // waits.
  constexpr uint32_t kMostProbes = 220;
  if (!following() || draw_probes_ == kMostProbes) return;
  ScopeProbe(fmt::format("after draw {}", ++draw_probes_), color);
}

void ScopeResearch::BeforeScopePass(gfx::Texture* color) const {
  if (following()) ScopeProbe("before the scope's pass", color);
}

void ScopeResearch::AfterScopePass(gfx::Texture* color) const {
  if (!following()) return;
  ScopeProbe("after the scope's pass", color);
  QOR_LOG_INFO("[prismark] scope research: the scope's pass on {}", fmt::ptr(color));
}

void ScopeResearch::AtResolveSource(const ResolveCommand& command, const HostTarget& source) const {
  if (!following() || source.depth || !render_.IsOutputSized(&source)) return;
  QOR_LOG_INFO("[prismark] scope research: a resolve from {} (caller {:08X}{})",
               fmt::ptr(source.texture.get()), command.caller,
               command.scene_copy ? ", the scene's copy" : "");
  ScopeProbe("the resolve's source", source.texture);
}

// Unlike AtResolveSource this has no size test, so small resolves are logged too. It reports
// copy.read, the target that the copy was taken from.
void ScopeResearch::AfterResolve(const ResolveCommand& command, const ResolveCopy& copy) const {
  if (!following() || copy.read->depth) return;
  const ResolvedTexture& texture = *copy.texture;
  QOR_LOG_INFO(
      "[prismark] scope research: resolved {}x{} of {} (caller {:08X}) into {:08X}, {}x{} format "
      "{}{}",
      copy.guest_width, copy.guest_height, fmt::ptr(copy.read->texture.get()), command.caller,
      texture.address, texture.guest_width, texture.guest_height, texture.guest_format,
      copy.through_alias ? ", read through its MSAA alias" : "");
  ScopeProbe("the resolve's texture", texture.texture);
}

void ScopeResearch::AtPresent(const PresentCommand& command, bool scope_drawn) {
  if (!following()) return;
  // The exchange ends the following before the front buffer is logged, which is why LogFrontBuffer
  // does not test following().
  ScopeProbe("at the present", std::exchange(composite_, nullptr));
  QOR_LOG_INFO("[prismark] scope research: present (the scope's pass {})",
               scope_drawn ? "drawn" : "not drawn");
  LogFrontBuffer(command);
}

void ScopeResearch::LogFrontBuffer(const PresentCommand& command) const {
  const uint32_t address = command.front_buffer ? BaseAddress(*command.front_buffer) : 0;
  const ResolvedTexture* shown = render_.resolved.FindNewest(address);
  QOR_LOG_INFO("[prismark] scope research: the present shows {:08X}{}", address,
               shown ? fmt::format(", {}x{} format {}, its last resolve {} frames ago",
                                   shown->guest_width, shown->guest_height, shown->guest_format,
                                   render_.resolved.frame() - shown->last_resolve)
                     : ", nothing resolved there");
  if (shown) ScopeProbe("the front buffer", shown->texture);
}

void ScopeResearch::ScopeProbe(std::string_view label, gfx::Texture* texture) const {
  // The offsets to the side come from the height, so the places keep their position relative to
  // the lens at any aspect ratio. At 1280x720 they are (8, 8), (784, 360), (913, 432) and (712,
  // 432).
  const uint32_t w = texture->width(), h = texture->height();
  // A corner, the lens, the world beside it, and the lens off its reticle.
  const std::pair<uint32_t, uint32_t> places[]{{8, 8},
                                               {w / 2 + h / 5, h / 2},
                                               {w / 2 + 38 * h / 100, h / 2 + h / 10},
                                               {w / 2 + h / 10, h / 2 + h / 10}};
  const auto staging = render_.render_device()->CreateTexture({.name = "Prismark scope probe",
                                                               .width = 1,
                                                               .height = 1,
                                                               .format = texture->format(),
                                                               .bind = gfx::Bind::kNone,
                                                               .usage = gfx::Usage::kStaging});
  if (!staging) return;
  gfx::Context* context = render_.context();
  std::string pixels;
  for (auto [x, y] : places) {
    // Keeps the copy inside a small texture: at a width of 4, x = 8 becomes 3.
    x = std::min(x, w - 1);
    y = std::min(y, h - 1);
    context->CopyTexture(texture, staging, {.x = x, .y = y, .width = 1, .height = 1});
    // The places share one staging texel, so each copy must finish and be read before the next
    // overwrites it.
    context->WaitForIdle();
    const std::span<const uint8_t> texel = context->MapForReading(staging.get()).bytes;
    // Starts at zero because a mapping shorter than four bytes fills just the front; a longer one
    // is cut to its first four.
    std::array<uint8_t, 4> bytes{};
    std::copy_n(texel.begin(), std::min(texel.size(), bytes.size()), bytes.begin());
    pixels += fmt::format(" ({}, {}): {:02X}", x, y, fmt::join(bytes, " "));
  }
  QOR_LOG_INFO("[prismark] scope research, {}: {} ({}x{} format {}):{}", label, fmt::ptr(texture),
               w, h, texture->format(), pixels);
}

}  // namespace prismark
