// Conversions between the GPU's 32-bit words, in host byte order, and records of bit fields.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qor::graphics {

static_assert(std::endian::native == std::endian::little, "bit fields start at the lowest bit");

template <typename Record>
using WordsOf = std::array<uint32_t, sizeof(Record) / sizeof(uint32_t)>;

template <typename Record>
Record FromWord(uint32_t word) {
  return std::bit_cast<Record>(word);
}

template <typename Record>
uint32_t ToWord(Record record) {
  return std::bit_cast<uint32_t>(record);
}

// Reads as many words as the record has.
template <typename Record>
Record FromWords(const uint32_t* words) {
  WordsOf<Record> copy;
  std::memcpy(copy.data(), words, sizeof(Record));
  return std::bit_cast<Record>(copy);
}

template <typename Record>
WordsOf<Record> ToWords(const Record& record) {
  return std::bit_cast<WordsOf<Record>>(record);
}

}  // namespace qor::graphics
