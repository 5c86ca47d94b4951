/*
 * Hashes a message that arrives in pieces of any length. Absorb cuts it into 64-byte blocks for
 * Compress, which mixes each into `state_`; a block that is not yet full waits in `partial_`.
 * HexDigest sends the padding and the length through Absorb as well, so it changes the object and
 * must come last.
 */
#include "varnok/update/sha256.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"

namespace varnok::update {
namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The part that the four mixing functions share; callers add the third term, which is a rotation
// in two of them and a shift in the others.
constexpr uint32_t Rotations(uint32_t x, int a, int b) { return std::rotr(x, a) ^ std::rotr(x, b); }

}  // namespace

void Sha256::Compress(const uint8_t* block) {
  uint32_t schedule[16];
  auto [a, b, c, d, e, f, g, h] = state_;
  // Unrolled, the working variables stay in their registers and the moves below vanish.
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    // A ring of 16 words stands in for the full schedule of 64. In round 16 `word` is schedule[0],
    // still holding the word of 16 rounds before, which is why the new terms are added to it.
    uint32_t& word = schedule[i % 16];
    if (i < 16) {
      word = qor::LoadBE<uint32_t>(block + 4 * i);
    } else {
      const uint32_t x = schedule[(i - 15) % 16], y = schedule[(i - 2) % 16];
      word += (Rotations(x, 7, 18) ^ x >> 3) + schedule[(i - 7) % 16] +
              (Rotations(y, 17, 19) ^ y >> 10);
    }
    // The choice takes the bit of f where e has a 1 and the bit of g where it has a 0.
    const uint32_t choice = g ^ (e & (f ^ g)), majority = (a & b) | (c & (a | b));
    const uint32_t t1 =
        h + (Rotations(e, 6, 11) ^ std::rotr(e, 25)) + choice + kRoundConstants[i] + word;
    const uint32_t t2 = (Rotations(a, 2, 13) ^ std::rotr(a, 22)) + majority;
    // The order matters: each variable is read by its neighbour before it is overwritten.
    h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  const uint32_t result[] = {a, b, c, d, e, f, g, h};
  for (size_t i = 0; i < state_.size(); ++i) state_[i] += result[i];
}

void Sha256::Absorb(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // `length_` also tells how full `partial_` is. With 60 bytes held and 10 to come, 4 complete
    // the block and the other 6 start the next.
    const size_t held = length_ % kBlockSize;
    const size_t count = std::min(kBlockSize - held, bytes.size());
    // A count of 64 is possible only when nothing is held, so the block can be read in place
    // without a copy.
    if (count == kBlockSize) {
      Compress(bytes.data());
    } else {
      std::copy_n(bytes.begin(), count, partial_.begin() + held);
      if (held + count == kBlockSize) Compress(partial_.data());
    }
    length_ += count;
    bytes = bytes.subspan(count);
  }
}

std::string Sha256::HexDigest() {
  uint8_t bit_count[8];
  // Taken before the padding, which raises `length_` too.
  qor::StoreBE(bit_count, length_ * 8);
  constexpr uint8_t kPadding[kBlockSize] = {0x80};
  // The padding is 1 to 64 bytes long, so its 0x80 always gets in. After 3 bytes it is 53, as 3 +
  // 53 + 8 = 64; after 56 it is 64, which ends at 128.
  Absorb({kPadding, kBlockSize - (length_ + sizeof(bit_count)) % kBlockSize});
  Absorb(bit_count);
  return fmt::format("{:08x}", fmt::join(state_, ""));
}

std::string Sha256Of(std::span<const uint8_t> bytes) {
  Sha256 hash;
  hash.Absorb(bytes);
  return hash.HexDigest();
}

std::string FileSha256(const std::filesystem::path& path) {
  const std::optional<qor::InputFile> file = qor::InputFile::Open(path);
  if (!file) return {};
  Sha256 hash;
  std::vector<uint8_t> chunk(1 << 20);
  for (uint64_t offset = 0; offset < file->size();) {
    const size_t count = file->ReadAt(offset, chunk);
    // Nothing read before the known size is a failure: going on would loop forever, and stopping
    // would pass off the digest of a part as the file's.
    if (count == 0) return {};
    hash.Absorb({chunk.data(), count});
    offset += count;
  }
  return hash.HexDigest();
}

}  // namespace varnok::update
