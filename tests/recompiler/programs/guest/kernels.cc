/*
 * Turns a seed into a checksum by one of nine deterministic workloads, from hashing and sorting to
 * recursion, indirect calls and vector arithmetic. RUN_KERNEL picks the workload by number and
 * feeds each round's checksum to the next as its seed. Streams of numbers come from Next, and Mix
 * folds results in so that their order counts. Hash and Sort share the words buffer but refill it
 * first, so only the seed carries over between rounds. The static buffers allow one call at a
 * time.
 */
#include "tests/recompiler/programs/guest/kernels.h"

namespace {

constexpr uint32_t kPrime1 = 2654435761u;
constexpr uint32_t kPrime2 = 2246822519u;
constexpr int kCount = 4096;

uint32_t words[kCount];

// amount must be 1 to 31, as 0 would shift right by the full width.
uint32_t Rotate(uint32_t value, int amount) { return value << amount | value >> (32 - amount); }
uint32_t Mix(uint32_t sum, uint32_t value) { return Rotate(sum + value * kPrime2, 13) * kPrime1; }
// Steps the caller's seed and returns it without its four lowest bits, the least random ones in
// such a generator. Results stay below 2^28, so a result >> 20 is 0 to 255.
uint32_t Next(uint32_t& seed) { return (seed = seed * 1664525 + 1013904223) >> 4; }
uint32_t Bits(float value) { return __builtin_bit_cast(uint32_t, value); }

void Fill(uint32_t seed) {
  for (uint32_t& word : words) word = Next(seed);
}

// The four-lane loop of XXH32.
uint32_t Hash(uint32_t seed) {
  Fill(seed);
  uint32_t a = seed, b = seed + 1, c = seed + 2, d = seed + 3;
  for (int pass = 0; pass < 32; ++pass) {
    for (int i = 0; i < kCount; i += 4) {
      a = Mix(a, words[i]);
      b = Mix(b, words[i + 1]);
      c = Mix(c, words[i + 2]);
      d = Mix(d, words[i + 3]);
    }
  }
  return Rotate(a, 1) + Rotate(b, 7) + Rotate(c, 12) + Rotate(d, 18);
}

// last is inclusive. Recursion sorts the left part and the loop goes on with the right. The scans
// stop at elements equal to the pivot, which keeps them inside the range.
void Quicksort(uint32_t* first, uint32_t* last) {
  while (first < last) {
    const uint32_t pivot = first[(last - first) / 2];
    uint32_t *low = first, *high = last;
    while (low <= high) {
      while (*low < pivot) ++low;
      while (*high > pivot) --high;
      // The scans may have crossed, and a swap then would undo the partition.
      if (low > high) break;
      const uint32_t held = *low;
      *low++ = *high;
      *high-- = held;
    }
    Quicksort(first, high);
    first = low;
  }
}

uint32_t Sort(uint32_t seed) {
  Fill(seed);
  Quicksort(words, words + kCount - 1);
  for (const uint32_t word : words) seed = Mix(seed, word);
  return seed;
}

uint32_t WideArithmetic(uint32_t seed) {
  uint64_t sum = seed;
  for (int i = 0; i < 500; ++i) {
    const uint64_t a = sum * 0x9E3779B97F4A7C15 + Next(seed);
    // The | 1 here and below keeps the divisors from being zero; __builtin_clzll needs it too,
    // having no defined result for zero.
    const int64_t b = static_cast<int64_t>(a) >> (i & 63) | 1;
    sum += a / (a >> (i & 31) | 1) + a % (Next(seed) | 1) + (a << (i & 63));
    sum -= static_cast<int64_t>(sum) / b + (b < 0) + __builtin_clzll(a | 1);
    sum ^= __builtin_bswap64(a) + static_cast<int16_t>(a) / 8 + static_cast<int32_t>(a) % 7;
  }
  return sum ^ sum >> 32;
}

// The second switch covers every value of its mask, and so has no bound test.
uint32_t Interpreter(uint32_t seed) {
  uint32_t a = seed, b = 1;
  for (int i = 0; i < 4000; ++i) {
    const uint32_t code = Next(seed);
    // clang-format off
    switch (code % 11) {
      // The remainders 5, 9 and 10 have no label and go to default, so the labels have a gap
      // inside their range.
      case 0: a += b; break;
      case 1: a = Rotate(a, 5); break;
      case 2: b ^= a >> 3; break;
      case 3: a *= 3; [[fallthrough]];
      case 4: b += code; break;
      case 6: a = a < b ? b - a : a - b; break;
      case 7: b = static_cast<int8_t>(a) * b + 1; break;
      case 8: a /= (b & 0xFF) + 1; break;
      default: a ^= code; break;
    }
    switch (code >> 20 & 7) {
      case 0: b += 7; break;
      case 1: a -= b >> 1; break;
      case 2: b = ~b; break;
      case 3: a ^= b << 9; break;
      case 4: b *= 5; break;
      case 5: a += i; break;
      case 6: b -= a; break;
      case 7: a = -a; break;
    }
    // clang-format on
  }
  return Mix(a, b);
}

uint32_t Ackermann(uint32_t m, uint32_t n) {
  if (m == 0) return n + 1;
  return Ackermann(m - 1, n == 0 ? 1 : Ackermann(m, n - 1));
}

// Ackermann(2, n) is 2n + 3: a seed of 1 asks for n = 101 and gets 205.
uint32_t Recursion(uint32_t seed) { return Mix(seed, Ackermann(2, 100 + seed % 16)); }

uint32_t Dispatch(uint32_t seed) {
  // The last step calls on through the table, but only into entries 0 and 1, so it cannot reach
  // itself.
  static uint32_t (*const kSteps[])(uint32_t, uint32_t) = {
      Mix,
      [](uint32_t a, uint32_t b) { return a ^ b; },
      [](uint32_t a, uint32_t b) { return a * 9 - b; },
      [](uint32_t a, uint32_t b) { return kSteps[b >> 8 & 1](b, a); },
  };
  uint32_t sum = 0;
  for (int i = 0; i < 4000; ++i) {
    const uint32_t value = Next(seed);
    sum = kSteps[value >> 20 & 3](sum, value);
  }
  return sum;
}

// The elements are small dyadic numbers, so fused and separate multiply-adds agree.
uint32_t MatrixProduct(uint32_t seed) {
  constexpr int kSize = 48;
  static float a[kSize][kSize], b[kSize][kSize], product[kSize][kSize];
  for (int i = 0; i < kSize * kSize; ++i) {
    // a runs from -9 to 22.875 and b from -30 to 33.75, so a sum of 48 products is a multiple of
    // 1/32 below 2^16 in size, which a float holds exactly.
    a[i / kSize][i % kSize] = static_cast<int>(Next(seed) >> 20) * 0.125f - 9;
    b[i / kSize][i % kSize] = static_cast<int>(Next(seed) >> 20) * 0.25f - 30;
  }
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      float sum = 0;
      for (int i = 0; i < kSize; ++i) sum += a[row][i] * b[i][column];
      product[row][column] = sum;
    }
  }
  for (int i = 0; i < kSize * kSize; ++i) seed = Mix(seed, Bits(product[i / kSize][i % kSize]));
  return seed;
}

uint32_t Orbit(uint32_t seed) {
  double x = 1 + seed % 7 * 0.01, y = 0, dx = 0, dy = 1;
  for (int step = 0; step < 2000; ++step) {
    const double square = x * x + y * y;
    const double pull = -0.01 / square;
    // Each velocity changes first and then moves its coordinate, while pull comes from the old
    // position for both axes.
    x += (dx += x * pull) * 0.01;
    y += (dy += y * pull) * 0.01;
    if (__builtin_fabs(x) <= y) seed += static_cast<int32_t>(x * 1000);
  }
  return Mix(Mix(seed, Bits(x)), Bits(y));
}

// AltiVec where the compiler is allowed to use it, and scalar code elsewhere.
uint32_t Vectors(uint32_t seed) {
  using Words [[gnu::vector_size(16)]] = uint32_t;
  using Floats [[gnu::vector_size(16)]] = float;
  // The braces fix the order of the four draws from left to right.
  Words state = {Next(seed), Next(seed), Next(seed), Next(seed)};
  Floats total = {};
  for (int i = 0; i < 200; ++i) {
    state = state * 5 + (state >> 7) + __builtin_shuffle(state, Words{1, 2, 3, 0});
    const Floats part = __builtin_convertvector(state >> 24, Floats);
    // Chosen lane by lane: a part of 20 against a total of 10 adds 10, while a part that is not
    // larger is subtracted whole.
    total += part > total ? part * 0.5f : -part;
  }
  for (int i = 0; i < 4; ++i) seed = Mix(seed, state[i] + Bits(total[i]));
  return seed;
}

}  // namespace

// kernel must be below kKernelCount, and the table must keep the order of the Kernel enum. Zero
// rounds return 1.
uint32_t RUN_KERNEL(uint32_t kernel, uint32_t rounds) {
  static uint32_t (*const kKernels[kKernelCount])(uint32_t) = {
      Hash, Sort, WideArithmetic, Interpreter, Recursion, Dispatch, MatrixProduct, Orbit, Vectors};
  uint32_t checksum = 1;
  while (rounds-- > 0) checksum = kKernels[kernel](checksum);
  return checksum;
}
