// The part of the C library that the compiler calls by itself.

#include "sample/toolchain/guest.h"

void* memcpy(void* destination, const void* source, size_t size) {
  auto* to = static_cast<uint8_t*>(destination);
  auto* from = static_cast<const uint8_t*>(source);
  for (; size >= 4; size -= 4, to += 4, from += 4) {
    uint32_t word;
    __builtin_memcpy(&word, from, 4);
    __builtin_memcpy(to, &word, 4);
  }
  while (size-- > 0) *to++ = *from++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t size) {
  // The copy above runs upwards, which is right unless it would overtake its source.
  if (destination <= source) return memcpy(destination, source, size);
  while (size-- > 0) {
    static_cast<uint8_t*>(destination)[size] = static_cast<const uint8_t*>(source)[size];
  }
  return destination;
}

void* memset(void* destination, int value, size_t size) {
  for (size_t i = 0; i < size; ++i) static_cast<uint8_t*>(destination)[i] = value;
  return destination;
}

int memcmp(const void* a, const void* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const int difference = static_cast<const uint8_t*>(a)[i] - static_cast<const uint8_t*>(b)[i];
    if (difference != 0) return difference;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}
