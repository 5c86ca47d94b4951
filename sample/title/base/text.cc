/*
 * Compares, reads and builds zero-terminated text without a heap. The Append overloads all end in
 * the one for a character, which alone guards the buffer's limit and keeps the final zero.
 */
#include "sample/title/base/text.h"

#include "sample/maths/maths.h"

namespace sample {

// A text shorter than the prefix ends the loop in time, as its zero differs from the prefix's
// character.
const char* After(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return nullptr;
  }
  return text;
}

bool Equal(const char* a, const char* b) {
  const char* rest = After(a, b);
  return rest && *rest == '\0';
}

float ReadNumber(const char*& text) {
  while (*text == ' ') ++text;
  const bool is_negative = *text == '-';
  if (is_negative) ++text;
  const auto at_digit = [&text] { return *text >= '0' && *text <= '9'; };
  // The point only scales the divisor: `-1.25` collects 125 and 100, and gives -1.25.
  float digits = 0, divisor = 1;
  while (at_digit()) digits = 10 * digits + (*text++ - '0');
  if (*text == '.') {
    for (++text; at_digit(); divisor *= 10) digits = 10 * digits + (*text++ - '0');
  }
  return (is_negative ? -digits : digits) / divisor;
}

void Text::Append(char character) {
  if (length_ + 1 == sizeof characters_) return;
  characters_[length_++] = character;
  characters_[length_] = '\0';
}

void Text::Append(const char* text) {
  while (*text != '\0') Append(*text++);
}

void Text::Append(uint32_t number) {
  // The leading digits go first: 305 appends 30, which appends 3.
  if (number >= 10) Append(number / 10);
  Append(static_cast<char>('0' + number % 10));
}

void Text::Append(int32_t number) {
  if (number < 0) Append('-');
  // Subtracting as unsigned also gives the right size for the lowest int32_t, which has no
  // positive counterpart.
  Append(number < 0 ? 0u - number : static_cast<uint32_t>(number));
}

void Text::Append(float number) {
  // Half a thousandth rounds what the casts cut off: 1.9996 is written as 2.000. A negative number
  // that rounds to 0.000 gets no sign.
  const double size = Abs(number) + 0.0005;
  if (number < 0 && size >= 0.001) Append('-');
  const auto whole = static_cast<int32_t>(size);
  const auto thousandths = static_cast<int32_t>((size - whole) * 1000);
  Append(whole);
  Append('.');
  for (int32_t unit = 100; unit > 0; unit /= 10) Append(thousandths / unit % 10);
}

void Text::Append(Hex number) {
  for (int shift = 28; shift >= 0; shift -= 4) {
    Append("0123456789ABCDEF"[(number.value >> shift) & 15]);
  }
}

}  // namespace sample
