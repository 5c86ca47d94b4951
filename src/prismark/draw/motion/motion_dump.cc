/*
 * Records the constants of each draw, with its key, into a binary file for a range of frames.
 * AddDraw gathers records in memory and EndFrame writes the frame in one piece, then decides
 * whether recording starts or stops.
 */
#include "prismark/draw/motion/motion_dump.h"

#include <cstdio>

#include "prismark/gfx/resource.h"
#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr uint8_t kDrawTag = 1;
constexpr uint8_t kFrameEndTag = 2;
constexpr double kSlowMatchingMs = 5;
constexpr uint32_t kSlowFramesToStart = 30;
constexpr uint64_t kAutomaticFrames = 900;

}  // namespace

MotionDump::MotionDump() {
  const std::optional<std::string> setting = qor::GetNonEmptyEnv("PMX_MOTION_DUMP");
  if (!setting) return;
  const std::vector<std::string_view> fields = qor::Split(*setting, ',');
  file_ = qor::filesystem::OpenFile(fields[0], "wb");
  if (fields.size() > 1 && fields[1] == "auto") {
    // Without a first frame, recording() stays false until EndFrame sets one.
    first_frame_.reset();
    frame_count_ = kAutomaticFrames;
  } else if (fields.size() > 1) {
    first_frame_ = qor::LeadingInteger<uint64_t>(fields[1]);
  }
  if (fields.size() > 2) frame_count_ = qor::LeadingInteger<uint64_t>(fields[2]);
}

void MotionDump::AddDraw(uint64_t key, const VertexConstants& constants) {
  if (!recording()) return;
  pending_.U8(kDrawTag);
  pending_.U64(key);
  pending_.U32(constants.size());
  pending_.Bytes(constants.registers);
  pending_.Bytes(gfx::AsBytes(constants.values));
}

void MotionDump::EndFrame(double matching_ms) {
  if (!file_) return;
  if (recording()) {
    pending_.U8(kFrameEndTag);
    std::fwrite(pending_.bytes().data(), pending_.size(), 1, file_.get());
    pending_.Clear();
  }
  ++frame_;
  if (first_frame_) {
    // Closing the file ends the recording for good. By default, frames 0 to 299 are written.
    if (frame_ >= *first_frame_ + frame_count_) file_.reset();
    return;
  }
  // One fast frame starts the count over, so the 30 slow ones must be consecutive.
  slow_frames_ = matching_ms > kSlowMatchingMs ? slow_frames_ + 1 : 0;
  if (slow_frames_ < kSlowFramesToStart) return;
  // The counter has already advanced, so recording begins with the next draw.
  first_frame_ = frame_;
  QOR_LOG_INFO(
      "[prismark] object motion: recording Match's inputs from frame {} (this one's matching took "
      "{:.1f} ms)",
      frame_, matching_ms);
}

}  // namespace prismark
