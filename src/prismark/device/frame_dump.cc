/*
 * Saves back buffers as reduced raw images once a start time has passed, until a set number of
 * frames is done. Due tells whether a frame is wanted; Dump then copies it to a reused staging
 * texture, waits, encodes the mapped pixels and writes them. One counter both numbers the files
 * and ends the run.
 */
#include "prismark/device/frame_dump.h"

#include <algorithm>
#include <cstdlib>

#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace prismark {

FrameDump::FrameDump(std::string_view setting) {
  // Fewer than three items leave start_seconds_ at -1, which Due takes as off. "shots,10,3,4"
  // waits ten seconds, then dumps three frames at a quarter of the width and height.
  const std::vector<std::string_view> items = qor::Split(setting, ',');
  if (items.size() < 3) return;
  folder_ = items[0];
  start_seconds_ = std::strtod(std::string(items[1]).c_str(), nullptr);
  frames_ = qor::LeadingInteger<int32_t>(items[2]);
  // Encode divides by the step, so 0 must not get through.
  if (items.size() > 3) step_ = std::max(qor::LeadingInteger<int32_t>(items[3]), 1);
}

bool FrameDump::Due() {
  if (start_seconds_ < 0 || dumped_ >= frames_) return false;
  if (!clock_start_) clock_start_ = qor::Clock::now();
  return qor::SecondsSince(*clock_start_) >= start_seconds_;
}

bool FrameDump::EnsureStaging(gfx::Context* context, const gfx::Texture& back_buffer) {
  if (staging_ && staging_->width() == back_buffer.width() &&
      staging_->height() == back_buffer.height()) {
    return true;
  }
  gfx::TextureDesc desc = back_buffer.desc();
  desc.name = "Prismark frame dump";
  desc.usage = gfx::Usage::kStaging;
  staging_ = context->device()->CreateTexture(desc);
  return static_cast<bool>(staging_);
}

void FrameDump::Dump(gfx::Context* context, gfx::Texture* back_buffer, uint64_t present) {
  if (!back_buffer) return;
  const std::string path = fmt::format("{}/{}.bgra", folder_, dumped_);
  // A frame that cannot be read counts like one that cannot be written, so the dump still ends.
  if (EnsureStaging(context, *back_buffer) && Write(context, *back_buffer, path)) {
    QOR_LOG_INFO("[prismark] frame dump {} (present {})", dumped_, present);
    ++written_;
  } else {
    QOR_LOG_WARN("[prismark] frame dump: {} could not be written", path);
  }
  if (++dumped_ == frames_) {
    QOR_LOG_INFO("[prismark] frame dump: {} frames in {}", written_, folder_);
  }
}

bool FrameDump::Write(gfx::Context* context, gfx::Texture& back_buffer, const std::string& path) {
  context->CopyTexture(&back_buffer, staging_);
  // The copy runs on the GPU, so it has to finish before the pixels are mapped.
  context->WaitForIdle();
  const gfx::TextureData pixels = context->MapForReading(staging_.get());
  return !pixels.bytes.empty() && qor::WriteFileAtomic(path, Encode(pixels));
}

std::vector<uint8_t> FrameDump::Encode(const gfx::TextureData& pixels) const {
  const uint32_t width = staging_->width() / step_;
  const uint32_t height = staging_->height() / step_;
  // Red is then at 2 - blue, which makes the file BGRA for either channel order.
  const size_t blue = staging_->format() == gfx::Format::RGBA8_UNORM ? 2 : 0;
  qor::BinaryWriter file(std::endian::little);
  file.U32(width);
  file.U32(height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // At step 2, x = 3 and y = 1 read pixel 6 of row 2, at 2 * row_pitch + 24.
      const auto in = pixels.bytes.subspan((y * pixels.row_pitch + x * 4) * step_, 4);
      file.Bytes(std::array{in[blue], in[1], in[2 - blue], in[3]});
    }
  }
  return file.Take();
}

}  // namespace prismark
