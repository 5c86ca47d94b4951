#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qor/graphics/guest/register_file.h"

namespace prismark {

// A stream of register changes. Each entry is a header (the kind in the top byte, the count below
// it), the first register, and the values of that many registers. The registers must exist.
class RegisterRecord {
 public:
  // In host order. Consecutive registers share an entry.
  void Value(uint32_t index, uint32_t value);
  // Big-endian, as the device keeps them; whoever applies the record swaps them.
  void Shadow(uint32_t first, std::span<const uint32_t> words);

  std::span<const uint32_t> words() const { return words_; }
  // Has the next value begin an entry, so that what is there now stays as it is.
  void Seal() { open_entry_.reset(); }
  void Clear();
  // Exchanges the words for the storage of `out`, and is empty afterwards.
  void MoveTo(std::vector<uint32_t>& out);

 private:
  std::vector<uint32_t> words_;
  // Where the last entry begins, if that holds host-order values.
  std::optional<size_t> open_entry_;
};

void ApplyRecord(std::span<const uint32_t> words, qor::graphics::RegisterFile& registers);

}  // namespace prismark
