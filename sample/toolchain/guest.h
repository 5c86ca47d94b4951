// What C++ on the guest needs in order to reach the host.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t size);
void* memmove(void* destination, const void* source, size_t size);
void* memset(void* destination, int value, size_t size);
int memcmp(const void* a, const void* b, size_t size);
size_t strlen(const char* text);

// Only the address of the buffer matters.
[[gnu::returns_twice]] int setjmp(void* buffer);
[[noreturn]] void longjmp(void* buffer, int value);

}  // extern "C"

namespace guest {

// Only accesses made through these two reach the device window.
inline uint32_t ReadDevice(uint32_t address) {
  uint32_t value;
  asm volatile("__device_access_r%=: lwz %0, 0(%1)" : "=r"(value) : "b"(address) : "memory");
  return value;
}

inline void WriteDevice(uint32_t address, uint32_t value) {
  asm volatile("__device_access_w%=: stw %0, 0(%1)" : : "r"(value), "b"(address) : "memory");
}

// A loop that waits for another thread or the GPU needs this, or a call, in its body: `volatile`
// does not survive translation.
inline void Synchronize() { asm volatile("sync" : : : "memory"); }

// Puts a line into the host's log, at debug level.
inline void ServiceTrap(const char* text, uint16_t length) {
  asm volatile("mr 3, %0; mr 4, %1; twi 31, 0, 20"
               :
               : "r"(text), "r"(length)
               : "r3", "r4", "memory");
}

}  // namespace guest
