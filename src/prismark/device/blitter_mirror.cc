// The blitter's compute pass, which stores a resolve in the guest-memory mirror.

#include "prismark/device/blitter.h"
#include "prismark/device/shaders.h"
#include "qor/base/bits.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::graphics::xenos::TextureFormat;

// These two bound a run of three formats of one, two and four words a texel, so the distance from
// the first is the base-2 logarithm of the word count.
constexpr int32_t kOneWordFormat = static_cast<int32_t>(TextureFormat::k_32_FLOAT);
constexpr int32_t kFourWordFormat = static_cast<int32_t>(TextureFormat::k_32_32_32_32_FLOAT);
constexpr uint32_t kGroupSide = 8;
constexpr uint64_t kTileSide = 32;

// Twelve fields of four bytes, 48 in all, without padding.
struct YuMirrorConstants {
  uint32_t first_word;  // Within the bound window.
  uint32_t width, height, pitch;
  uint32_t tiled, endian, texel_words, texel_bytes_log2;
  float scale_x, scale_y, slice;
  uint32_t window_words;
};

// No texel of the resolve lies this far from its address, also when it is wider than its pitch.
uint64_t ExtentBound(const Blitter::MirrorWrite& write, uint32_t texel_bytes_log2) {
  const auto whole_tiles = [](uint64_t texels) { return qor::AlignUp(texels, kTileSide); };
  // Sides are rounded up to whole tiles, and the second term adds one row of tiles as wide as the
  // resolve. For pitch 100, height 50 and width 100 that is 128 * 64 + 128 * 32 = 12288 texels, or
  // 49152 bytes at one word each. The sum is done in 64 bits so that large sizes do not wrap.
  const uint64_t texels =
      whole_tiles(write.pitch) * whole_tiles(write.height) + whole_tiles(write.width) * kTileSide;
  return texels << texel_bytes_log2;
}

// A device need not be able to bind the whole mirror at once.
gfx::BufferRange WindowOver(gfx::Buffer* mirror, uint64_t address, uint64_t bytes,
                            const gfx::DeviceInfo& device) {
  // The start moves down to an offset the device can bind, and `first_word` makes up the
  // difference: with an alignment of 256, address 0x1234 gives start 0x1200 and first word 13.
  const uint64_t start = qor::AlignDown(address, std::max(device.storage_buffer_alignment, 4u));
  // The caller has checked that the address lies inside the mirror, so the end stays above the
  // start and the subtraction cannot wrap.
  const uint64_t end = std::min(address + bytes, mirror->size());
  return {mirror, start, std::min<uint64_t>(end - start, device.max_storage_buffer_range)};
}

}  // namespace

bool Blitter::EnsureMirrorPass() {
  // Creation is tried once; later calls only report whether the pass exists, so a failure is
  // logged a single time. Without a device the attempt is not used up.
  if (!device_ || std::exchange(mirror_pass_tried_, true)) return static_cast<bool>(mirror_pass_);
  mirror_constants_ =
      device_->CreateConstantBuffer("Prismark mirror write constants", sizeof(YuMirrorConstants));
  if (mirror_constants_ && mirror_pass_.Initialize(device_, {.name = "Prismark mirror write",
                                                             .source = {kMirrorWriteComp},
                                                             .constants = mirror_constants_})) {
    return true;
  }
  QOR_LOG_ERROR("[prismark] mirror write (D140): the compute pass could not be made");
  return false;
}

bool Blitter::WriteToMirror(gfx::Context* context, gfx::TextureView* source, gfx::Buffer* mirror,
                            const MirrorWrite& write) {
  if (write.format < kOneWordFormat || write.format > kFourWordFormat) return false;
  if (!context || !source || !mirror || write.width == 0 || write.height == 0) return false;
  // The pass is asked for last, so it is first built for a write that has passed the other checks.
  if (write.address >= mirror->size() || !EnsureMirrorPass()) return false;

  const uint32_t words_log2 = write.format - kOneWordFormat;
  const uint32_t address = qor::AlignDown(write.address, 4);
  const gfx::BufferRange window =
      WindowOver(mirror, address, ExtentBound(write, words_log2 + 2), device_->info());
  // `window_words` is the length after clipping to the mirror's end and the device's binding
  // limit, which may be less than the resolve needs.
  const YuMirrorConstants constants{
      .first_word = static_cast<uint32_t>((address - window.offset) / 4),
      .width = write.width,
      .height = write.height,
      .pitch = write.pitch,
      .tiled = write.tiled,
      .endian = write.endian,
      .texel_words = 1u << words_log2,
      .texel_bytes_log2 = words_log2 + 2,
      .scale_x = write.scale_x,
      .scale_y = write.scale_y,
      .slice = static_cast<float>(write.slice),
      .window_words = static_cast<uint32_t>(window.size / 4),
  };
  // Nothing is dispatched if the constants could not be written. Group counts round up: a width of
  // 100 takes 13 groups, which span 104 texels, so the exact size is passed in the constants too.
  return context->WriteBuffer(mirror_constants_, constants) &&
         mirror_pass_.Dispatch(context, {{"YuMirrorSource", source}, {"YuMirrorDest", window}},
                               qor::DivRoundUp(write.width, kGroupSide),
                               qor::DivRoundUp(write.height, kGroupSide));
}

}  // namespace prismark
