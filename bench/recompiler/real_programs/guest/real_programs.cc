#include "bench/recompiler/real_programs/guest/real_programs.h"

#include "lz4.h"
#include "minilzo.h"

namespace {

constexpr int kTextSize = 32 * 1024;
// What either compressor can make of the text, with room to spare.
constexpr int kPackedCapacity = kTextSize + kTextSize / 16 + 1024;

// Words of a small vocabulary with the odd number among them: about as compressible as the logs
// and scripts that a game packs.
constexpr const char* kWords[] = {
    "the ",   "island ", "boat ",  "a ",      "of ",    "and ",    "wind ", "over ",
    "water ", "shore ",  "light ", "night\n", "stone ", "bridge ", "to ",   "grass ",
};

char text[kTextSize];
char packed[kPackedCapacity];
char unpacked[kTextSize];
LZ4_stream_t lz4_state;
alignas(8) unsigned char lzo_work[LZO1X_1_MEM_COMPRESS];

uint32_t Next(uint32_t& seed) { return (seed = seed * 1664525 + 1013904223) >> 8; }

void WriteText(uint32_t seed) {
  int size = 0;
  while (size < kTextSize) {
    const uint32_t choice = Next(seed);
    const char* word = kWords[choice % 16];
    if (choice % 97 == 0) {
      for (int digit = 0; digit < 4 && size < kTextSize; ++digit)
        text[size++] = '0' + Next(seed) % 10;
      continue;
    }
    while (*word != '\0' && size < kTextSize) text[size++] = *word++;
  }
}

uint32_t Mix(uint32_t sum, uint32_t value) { return (sum ^ value) * 16777619u; }

// A round looks at one byte of what it made, so that the checksum costs next to nothing; the
// last round looks at all of them.
uint32_t Sample(const char* bytes, int size, uint32_t rounds, uint32_t sum) {
  sum = Mix(Mix(sum, size), size > 0 ? static_cast<unsigned char>(bytes[rounds * 7919 % size]) : 0);
  if (rounds > 0) return sum;
  for (int i = 0; i < size; ++i) sum = Mix(sum, static_cast<unsigned char>(bytes[i]));
  return sum;
}

int Lz4Compress() {
  return LZ4_compress_fast_extState(&lz4_state, text, packed, kTextSize, kPackedCapacity, 1);
}

int LzoCompress() {
  lzo_uint size = 0;
  lzo1x_1_compress(reinterpret_cast<const unsigned char*>(text), kTextSize,
                   reinterpret_cast<unsigned char*>(packed), &size, lzo_work);
  return static_cast<int>(size);
}

uint32_t Compress(int (*compress)(), uint32_t rounds) {
  uint32_t sum = 2166136261u;
  while (rounds-- > 0) sum = Sample(packed, compress(), rounds, sum);
  return sum;
}

uint32_t Lz4Decompress(uint32_t rounds) {
  const int packed_size = Lz4Compress();
  uint32_t sum = 2166136261u;
  while (rounds-- > 0) {
    const int size = LZ4_decompress_safe(packed, unpacked, packed_size, kTextSize);
    sum = Sample(unpacked, size, rounds, sum);
  }
  return sum;
}

uint32_t LzoDecompress(uint32_t rounds) {
  const lzo_uint packed_size = LzoCompress();
  uint32_t sum = 2166136261u;
  while (rounds-- > 0) {
    lzo_uint size = kTextSize;
    lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(packed), packed_size,
                          reinterpret_cast<unsigned char*>(unpacked), &size, nullptr);
    sum = Sample(unpacked, static_cast<int>(size), rounds, sum);
  }
  return sum;
}

}  // namespace

uint32_t RunRealProgram(uint32_t program, uint32_t rounds) {
  WriteText(program + 1);
  if (lzo_init() != LZO_E_OK) return 0;
  switch (program) {
    case kLz4Compress:
      return Compress(Lz4Compress, rounds);
    case kLz4Decompress:
      return Lz4Decompress(rounds);
    case kLzoCompress:
      return Compress(LzoCompress, rounds);
    case kLzoDecompress:
      return LzoDecompress(rounds);
  }
  return 0;
}
