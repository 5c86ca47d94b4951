// SHA-256 (FIPS 180-4), for the runtime's check of its own image. Plain functions; any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kSha256Size = 32, kSha256Digits = 64 };

typedef struct {
  uint32_t state[8];
  uint64_t length;
  uint8_t partial[64];
} Sha256;

void Sha256Begin(Sha256* sha);
void Sha256Absorb(Sha256* sha, const void* bytes, size_t size);
// Ends the message and writes its digest as 64 lower-case hexadecimal digits and a NUL.
void Sha256End(Sha256* sha, char digits[kSha256Digits + 1]);

#ifdef __cplusplus
}
#endif
