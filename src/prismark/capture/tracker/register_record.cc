/*
 * Packs register changes into one stream of words, and ApplyRecord plays such a stream into a
 * register file. Value extends the last entry while registers follow on; Shadow adds a finished
 * block still in the device's byte order.
 */
#include "prismark/capture/tracker/register_record.h"

#include <algorithm>

#include "qor/base/byte_order.h"

namespace prismark {
namespace {

constexpr uint32_t kBigEndian = 1 << 24;
constexpr uint32_t kHostOrder = 2 << 24;
constexpr uint32_t kCountMask = (1 << 24) - 1;

}  // namespace

void RegisterRecord::Value(uint32_t index, uint32_t value) {
  // An entry that starts at register 10 with count 2 takes 12 next. The count is in the low bits,
  // so adding 1 to the header raises it.
  if (open_entry_ && words_[*open_entry_ + 1] + (words_[*open_entry_] & kCountMask) == index) {
    ++words_[*open_entry_];
  } else {
    open_entry_ = words_.size();
    words_.push_back(kHostOrder | 1);
    words_.push_back(index);
  }
  words_.push_back(value);
}

void RegisterRecord::Shadow(uint32_t first, std::span<const uint32_t> words) {
  // Otherwise a later Value could still raise the count of an entry that is no longer last.
  Seal();
  words_.push_back(kBigEndian | words.size());
  words_.push_back(first);
  words_.insert(words_.end(), words.begin(), words.end());
}

void RegisterRecord::Clear() {
  Seal();
  words_.clear();
}

void RegisterRecord::MoveTo(std::vector<uint32_t>& out) {
  constexpr size_t kSpareWords = 256;
  words_.swap(out);
  // After the swap these are the caller's old words.
  Clear();
  if (words_.capacity() < 2 * out.size()) words_.reserve(2 * out.size() + kSpareWords);
}

void ApplyRecord(std::span<const uint32_t> words, qor::graphics::RegisterFile& registers) {
  while (words.size() >= 2) {
    const std::span<const uint32_t> values = words.subspan(2, words[0] & kCountMask);
    uint32_t* const out = &registers[words[1]];
    if ((words[0] & ~kCountMask) == kBigEndian) {
      std::ranges::transform(values, out, [](uint32_t word) { return qor::ByteSwap(word); });
    } else {
      std::ranges::copy(values, out);
    }
    words = words.subspan(2 + values.size());
  }
}

}  // namespace prismark
