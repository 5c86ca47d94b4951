/*
 * Converts the game's XMA sound containers to WAV files. OruAudioToWav reads the header and
 * rejects what the decoder cannot take; Convert then sets up a decoder whose sink appends to one
 * PcmSound. FeedBlocks strips the block headers and passes the packets on, and the samples come
 * back through AppendFrames during those calls. The file is written only after the last block, so
 * the whole sound is held in memory.
 */
#include "varnok/files/audio/oru_audio.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "qor/base/binary_reader.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/files/audio/xma_decoder.h"
#include "varnok/files/formats/resource.h"

namespace varnok {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint64_t kHeaderAt = 36;
constexpr uint32_t kXmaCodec = 3;
constexpr uint32_t kBlockHeaderSize = 12;
constexpr uint32_t kLastBlock = 0x80;
// A packet of 2048 bytes counts up to 63 frames of 512 samples.
constexpr size_t kMostFramesPerByte = 16;

struct Header {
  uint32_t codec;
  uint32_t channels;
  uint32_t rate;
  uint32_t frames;
  // Empty when they are missing.
  Bytes blocks;
};

std::optional<Header> ReadHeader(Bytes container, Bytes second_part) {
  qor::BinaryReader reader(SkipResourcePrefix(container), std::endian::big);
  reader.Seek(kHeaderAt);
  // Two packed words. In the first, 0x0304BB80 means codec 3, 2 channels (stored as 1) and a rate
  // of 48000.
  const uint32_t format = reader.U32(), layout = reader.U32();
  if (!reader.ok()) return std::nullopt;
  // The second word's top two bits tell whether the blocks lie elsewhere, bit 29 announces one
  // more word before the blocks, and the low 29 bits count the frames.
  const bool streamed = layout >> 30, has_extra_word = layout >> 29 & 1;
  if (has_extra_word) reader.Skip(4);
  return Header{.codec = format >> 24 & 0xF,
                .channels = (format >> 18 & 0x3F) + 1,
                .rate = format & 0x3FFFF,
                .frames = layout & 0x1FFFFFFF,
                .blocks = streamed ? second_part : reader.Bytes(reader.remaining())};
}

// Returns how many there were.
int FeedBlocks(Bytes blocks, XmaDecoder& decoder) {
  int count = 0;
  while (blocks.size() >= kBlockHeaderSize) {
    // The top byte holds the flag for the last block, so it is masked off: 80 00 08 0C is a last
    // block of 2060 bytes, header included.
    const uint32_t size = qor::LoadBE<uint32_t>(blocks.data()) & 0xFFFFFF;
    // A size below the header's would not move the loop forward properly, and 0 would never end
    // it.
    if (size < kBlockHeaderSize || size > blocks.size()) break;
    // The field counts itself too.
    const uint32_t used = qor::LoadBE<uint32_t>(&blocks[8]) / 4;
    // The field starts at byte 8, so its bytes end at 8 + used. In a block of 2060 bytes the word
    // 8208 gives used = 2052, which just fits, and 2048 bytes of packets are fed.
    if (used > 4 && used + 8 <= size) decoder.Feed(blocks.subspan(kBlockHeaderSize, used - 4));
    ++count;
    if (blocks[0] == kLastBlock) break;
    blocks = blocks.subspan(size);
  }
  // Reached after a damaged block too, so the sound up to there is kept.
  decoder.Finish();
  return count;
}

bool Convert(const Header& header, const std::filesystem::path& wav, float volume) {
  PcmSound sound{.channels = header.channels, .rate = header.rate};
  // The header's frame count is only a claim, so the data's size bounds the reservation: 2048
  // bytes reserve 32768 frames at most.
  sound.samples.reserve(header.channels *
                        std::min<size_t>(header.frames, header.blocks.size() * kMostFramesPerByte));
  // The sink holds a reference to the sound, which is declared first and so outlives the decoder.
  XmaDecoder decoder(header.channels, header.rate, [&](auto planes, size_t frames) {
    AppendFrames(planes, frames, volume, header.frames, sound);
  });
  if (!decoder.has_context()) return false;
  const int block_count = decoder.is_open() ? FeedBlocks(header.blocks, decoder) : 0;
  if (sound.samples.empty()) {
    QOR_LOG_WARN("VN music: the XMA2 decoder gave nothing ({} blocks)", block_count);
    return false;
  }
  qor::CreateFolders(wav.parent_path());
  if (!qor::WriteFileAtomic(wav, SerializeWav(sound))) return false;
  QOR_LOG_INFO("VN music: {} ({} channels, {} Hz, {:.1f} s from {} blocks)",
               wav.filename().native(), sound.channels, sound.rate, sound.seconds(), block_count);
  return true;
}

}  // namespace

void AppendFrames(std::span<const float* const> planes, size_t frames, float volume,
                  size_t most_frames, PcmSound& sound) {
  // With 512 frames held and a limit of 1000, a further 512 are cut to 488. The sound must not
  // already exceed the limit, as the difference is unsigned.
  frames = std::min(frames, most_frames - sound.frames());
  for (size_t frame = 0; frame < frames; ++frame) {
    for (const float* plane : planes) {
      const float level = plane[frame] * volume;
      // A NaN becomes silence, since neither clamp nor lround would handle it. A level of 0.5
      // gives 16384, and 1.5 is held at 32767.
      sound.samples.push_back(
          std::isnan(level) ? 0 : std::lround(std::clamp(level, -1.0f, 1.0f) * 32767));
    }
  }
}

bool OruAudioToWav(Bytes container, Bytes second_part, const std::filesystem::path& wav,
                   float volume) {
  const std::optional<Header> header = ReadHeader(container, second_part);
  if (!header) return false;
  if (header->codec != kXmaCodec || header->channels > 2 || header->rate == 0) {
    QOR_LOG_WARN("VN music: not ORU-XMA in one stream (codec {}, {} channels)", header->codec,
                 header->channels);
    return false;
  }
  try {
    // Running out of memory while the samples grow counts as a plain failure.
    return !header->blocks.empty() && Convert(*header, wav, volume);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace varnok
