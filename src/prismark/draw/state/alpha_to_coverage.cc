/*
 * Decides whether a draw with alpha to coverage is blended or dithered. The constructor reads the
 * setting once into two flags, one for surfaces the game draws with MSAA and one for those at 1x,
 * and each such draw then picks its flag by the guest's sample count. The draws are also counted,
 * for one summary in the log.
 */
#include "prismark/draw/state/alpha_to_coverage.h"

#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

QOR_DEFINE_STRING(prismark_alpha_to_coverage, "auto", "Prismark",
                  "Alpha to coverage on targets without MSAA (D69, D114): auto (blend on surfaces "
                  "the game draws with MSAA, dither on those it draws at 1x), blend (the color "
                  "blended by its alpha, depth written where the alpha is at least 0.5: close to "
                  "the game's MSAA) or dither (the shader's 2x2 pattern, as on the console without "
                  "MSAA)");

namespace prismark {

// Any value other than "dither" and "blend" acts as "auto": blended with MSAA, dithered at 1x.
AlphaToCoverage::AlphaToCoverage()
    : blend_with_msaa_(FLAGS_prismark_alpha_to_coverage.Get() != "dither"),
      blend_at_1x_(FLAGS_prismark_alpha_to_coverage.Get() == "blend") {
  const char* choice = "the shader's 2x2 dither, as at 1x on the console";
  if (blend_at_1x_) {
    choice = "blended by alpha, depth where alpha >= 0.5 (D69)";
  } else if (blend_with_msaa_) {
    choice =
        "blended by alpha on surfaces with MSAA in the game (D69), the shader's 2x2 dither at 1x "
        "as on the console (D114)";
  }
  QOR_LOG_INFO("[prismark] alpha to coverage: {}", choice);
}

bool AlphaToCoverage::DrawsAsBlend(const DrawContext& draw) {
  constexpr uint64_t kDrawsInSummary = 2000;
  // These draws return before the counters, so the summary covers only those with alpha to
  // coverage.
  if (!draw.pixel_shader ||
      !draw.regs.Get<qor::graphics::reg::RB_COLORCONTROL>().alpha_to_mask_enable) {
    return false;
  }
  const bool at_1x = draw.guest_samples == qor::graphics::xenos::MsaaSamples::k1X;
  const bool blend = at_1x ? blend_at_1x_ : blend_with_msaa_;
  draws_at_1x_ += at_1x;
  blended_ += blend;
  // Tested for equality, so the summary appears once although the count goes on.
  if (++draws_ == kDrawsInSummary) {
    QOR_LOG_INFO(
        "[prismark] alpha to coverage: the game's first 2000 such draws, {} on surfaces it draws "
        "at 1x, {} blended by alpha and {} dithered (prismark_alpha_to_coverage)",
        draws_at_1x_, blended_, draws_ - blended_);
  }
  return blend;
}

}  // namespace prismark
