/*
 * Reads and writes 16-bit PCM sounds as WAV files. ParseWav walks the chunks, takes the format
 * from one and the samples from a later one, and passes over the rest. SerializeWav writes the
 * plainest layout, with one format chunk and one data chunk.
 */
#include "varnok/files/audio/wav.h"

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace varnok {
namespace {

constexpr uint16_t kPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kFormatSize = 16;
// RIFF and WAVE take 12 bytes, the format chunk 8 + 16 and the data chunk's head 8.
constexpr uint32_t kHeaderSize = 44;

// Takes the reader by value: the caller's stays at the chunk's start and can skip the chunk by its
// stated size.
std::optional<PcmSound> ReadFormat(qor::BinaryReader chunk) {
  const uint16_t tag = chunk.U16();
  // Braced initialisers run from left to right, so the channels are read before the rate, as they
  // lie in the file.
  const PcmSound sound{.channels = chunk.U16(), .rate = chunk.U32()};
  chunk.Skip(6);  // The bytes a second and a frame.
  const bool usable = tag == kPcm && chunk.U16() == kBitsPerSample && sound.channels && sound.rate;
  return usable ? std::optional(sound) : std::nullopt;
}

}  // namespace

std::optional<PcmSound> ParseWav(std::span<const uint8_t> file) {
  qor::BinaryReader reader(file, std::endian::little);
  if (reader.Text(4) != "RIFF") return std::nullopt;
  reader.Skip(4);
  if (reader.Text(4) != "WAVE") return std::nullopt;

  std::optional<PcmSound> sound;
  while (reader.ok() && reader.remaining() >= 8) {
    const std::string_view id = reader.Text(4);
    const uint64_t size = reader.U32();
    if (id == "fmt ") sound = ReadFormat(reader);
    if (id == "data" && sound) {
      // Rounded down to whole frames: 10 bytes of stereo give 2 frames, and the last 2 bytes are
      // dropped.
      const uint64_t frames = std::min(size, reader.remaining()) / (2 * sound->channels);
      sound->samples.resize(frames * sound->channels);
      for (int16_t& sample : sound->samples) sample = reader.Read<int16_t>();
      return sound;
    }
    // Chunks are padded to an even length, so one of 5 bytes takes 6.
    reader.Skip(size + size % 2);
  }
  return std::nullopt;
}

std::vector<uint8_t> SerializeWav(const PcmSound& sound) {
  const size_t data_size = 2 * sound.samples.size();
  qor::BinaryWriter out(std::endian::little);
  out.Text("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 1000 bytes of samples give 1036.
  out.U32(kHeaderSize + data_size - 8);
  out.Text("WAVEfmt ");
  out.U32(kFormatSize);
  out.U16(kPcm);
  out.U16(sound.channels);
  out.U32(sound.rate);
  out.U32(sound.rate * sound.channels * 2);
  out.U16(sound.channels * 2);
  out.U16(kBitsPerSample);
  out.Text("data");
  out.U32(data_size);
  out.Bytes({reinterpret_cast<const uint8_t*>(sound.samples.data()), data_size});
  return out.Take();
}

}  // namespace varnok
