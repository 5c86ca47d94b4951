// A formatter whose conversion switch the compiler reaches through a stack slot: the running sums
// that every character updates keep more values live across the loop than there are registers, so
// the table's address is formed once, stored in the frame and loaded back before each jump.

#include <stdint.h>

constexpr uint32_t kSums = 22;

__attribute__((noinline)) static char* Digits(char* out, const char* end, uint32_t value,
                                              uint32_t radix, uint32_t width) {
  char digits[32];
  uint32_t count = 0;
  do {
    digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % radix];
    value /= radix;
  } while (value != 0 && count < sizeof digits);
  for (; width > count && out < end; --width) *out++ = ' ';
  while (count > 0 && out < end) *out++ = digits[--count];
  return out;
}

// Writes `format` with each conversion taking the next of `arguments`, and the sums to `sums_out`.
extern "C" uint32_t Format(char* out, uint32_t size, const char* format, const uint32_t* arguments,
                           uint32_t count, uint32_t* sums_out) {
  char* const start = out;
  const char* const end = out + size;
  uint32_t used = 0;
  uint32_t sums[kSums] = {};
  while (*format != 0 && out < end && used < count) {
    const uint32_t c = static_cast<unsigned char>(*format++);
    // Unrolled, so that each sum is a value of its own rather than a word of an array.
#pragma GCC unroll 22
    for (uint32_t n = 0; n < kSums; ++n) sums[n] = sums[n] * (2 * n + 3) + (c ^ n);
    if (c != '%') {
      *out++ = static_cast<char>(c);
      continue;
    }
    const uint32_t value = arguments[used++];
    switch (*format++) {
      case 'b':
        out = Digits(out, end, value, 2, sums[0] & 7);
        break;
      case 'c':
        *out++ = static_cast<char>(value);
        break;
      case 'd':
        if (static_cast<int32_t>(value) < 0 && out < end) *out++ = '-';
        out = Digits(out, end, static_cast<int32_t>(value) < 0 ? -value : value, 10, sums[1] & 7);
        break;
      case 'o':
        out = Digits(out, end, value, 8, sums[2] & 7);
        break;
      case 'p':
        out = Digits(out, end, value, 16, 8);
        break;
      case 'q':
        out = Digits(out, end, value, 4, sums[3] & 7);
        break;
      case 'r':
        out = Digits(out, end, value, 36, sums[4] & 7);
        break;
      case 's':
        for (const char* text = reinterpret_cast<const char*>(value); *text != 0 && out < end;) {
          *out++ = *text++;
        }
        break;
      case 't':
        out = Digits(out, end, value, 3, sums[5] & 7);
        break;
      case 'u':
        out = Digits(out, end, value, 10, sums[6] & 7);
        break;
      case 'x':
        out = Digits(out, end, value, 16, sums[7] & 7);
        break;
      default:
        *out++ = '?';
        break;
    }
  }
  for (uint32_t n = 0; n < kSums; ++n) sums_out[n] = sums[n];
  return static_cast<uint32_t>(out - start);
}
