// SHA-256 (FIPS 180-4). A digest is 64 lower-case hexadecimal digits, as sha256sum prints it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace varnok::update {

inline constexpr size_t kSha256Digits = 64;

class Sha256 {
 public:
  void Absorb(std::span<const uint8_t> bytes);
  // Ends the message; the object is used up.
  std::string HexDigest();

 private:
  static constexpr size_t kBlockSize = 64;

  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint64_t length_ = 0;
  std::array<uint8_t, kBlockSize> partial_{};
};

std::string Sha256Of(std::span<const uint8_t> bytes);
// Empty when the file cannot be read.
std::string FileSha256(const std::filesystem::path& path);

}  // namespace varnok::update
