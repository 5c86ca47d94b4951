#include "sample/tools/formats/sound_writer.h"

#include "qor/base/binary_writer.h"

namespace sample {
namespace {

constexpr uint32_t kPacketSize = 2048;
constexpr uint32_t kSamplesPerFrame = 512;
constexpr uint32_t kFramesPerPacket = 32;
constexpr uint32_t kPacketsPerBlock = 2;
constexpr int kFrameLengthBits = 15;

// Most significant bit first.
struct Bits {
  void Add(uint32_t value, int count) {
    while (count-- > 0) bits.push_back(value >> count & 1);
  }

  std::vector<bool> bits;
};

// From after its length to before its last bit.
Bits SilentFrame(uint32_t channels) {
  const bool stereo = channels == 2;
  Bits frame;
  frame.Add(0b10, 2);               // One subframe as long as the frame, for all channels.
  if (stereo) frame.Add(0, 1);      // No transform afterwards.
  frame.Add(0, 8);                  // No change of dynamic range.
  frame.Add(0, 3);                  // Nothing trimmed, no filling, a reserved bit.
  if (stereo) frame.Add(0b010, 3);  // The channels are coded apart.
  frame.Add(0, channels);           // None has coefficients.
  frame.Add(0, 1);                  // Padding.
  return frame;
}

Bytes SilentPacket(uint32_t channels) {
  const Bits frame = SilentFrame(channels);
  Bits packet;
  packet.Add(kFramesPerPacket, 6);
  packet.Add(0, kFrameLengthBits);  // No frame goes on from the packet before.
  packet.Add(1, 3);                 // The format's version.
  packet.Add(0, 8);                 // The next packet is of the same stream.
  for (uint32_t i = 1; i <= kFramesPerPacket; ++i) {
    packet.Add(kFrameLengthBits + frame.bits.size() + 1, kFrameLengthBits);
    packet.bits.insert(packet.bits.end(), frame.bits.begin(), frame.bits.end());
    packet.Add(i < kFramesPerPacket, 1);
  }
  packet.bits.resize(8 * kPacketSize, true);
  Bytes bytes(kPacketSize);
  for (size_t i = 0; i < packet.bits.size(); ++i) bytes[i / 8] |= packet.bits[i] << (7 - i % 8);
  return bytes;
}

Bytes WriteHeader(const Sound& sound, bool streamed) {
  constexpr uint32_t kXma = 3;
  qor::BinaryWriter out(std::endian::big);
  out.Zeros(36);
  out.U32(kXma << 24 | (sound.channels - 1) << 18 | sound.rate);
  out.U32(streamed << 30 | sound.frames);
  return out.Take();
}

}  // namespace

Bytes WriteSound(const Sound& sound) {
  Bytes container = WriteHeader(sound, /*streamed=*/false);
  const Bytes blocks = WriteStreamBlocks(sound);
  container.insert(container.end(), blocks.begin(), blocks.end());
  return container;
}

Bytes WriteStreamHeader(const Sound& sound) { return WriteHeader(sound, /*streamed=*/true); }

Bytes WriteStreamBlocks(const Sound& sound) {
  constexpr uint32_t kSamplesPerBlock = kSamplesPerFrame * kFramesPerPacket * kPacketsPerBlock;
  constexpr uint32_t kDataSize = kPacketSize * kPacketsPerBlock;
  // A decoder drops the first samples.
  const uint32_t block_count = (sound.frames + 2 * kSamplesPerFrame) / kSamplesPerBlock + 1;
  const Bytes packet = SilentPacket(sound.channels);
  qor::BinaryWriter out(std::endian::big);
  for (uint32_t block = 1; block <= block_count; ++block) {
    out.U32(uint32_t{block == block_count} << 31 | (12 + kDataSize));
    out.U32(kSamplesPerBlock);
    out.U32(4 * (4 + kDataSize));
    for (uint32_t i = 0; i < kPacketsPerBlock; ++i) out.Bytes(packet);
  }
  return out.Take();
}

}  // namespace sample
