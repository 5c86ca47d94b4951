// Puts routines, calls and variables where the host expects them. Any file may use these, in any
// order: place_fixed.py collects the addresses, and the linker refuses two that overlap.
#pragma once

// clang-format off
#define FIXED_CODE(section, name, code)                 \
  asm(".pushsection " section ", \"ax\"\n"              \
      ".balign 4\n"                                     \
      ".globl " name "\n"                               \
      ".type " name ", @function\n"                     \
      name ":\n" code "\n"                              \
      ".size " name ", . - " name "\n"                  \
      ".popsection")

// Begins the definition of a routine that a hook can replace. Callers declare it `extern "C"`.
//
//   ROUTINE_AT(0x82160850, void, Present)(Device* device, const Texture* front_buffer) { ... }
#define ROUTINE_AT(address, result, name)                  \
  FIXED_CODE(".fixed." #address, #name, "b " #name "Body"); \
  extern "C" result name##Body

// Declares and defines `name`, which passes its arguments on to the `extern "C"` routine `callee`
// so that this sees `address` as its return address. The arguments must all travel in registers;
// r14 to r31 reach the callee unchanged.
//
//   CALL_RETURNING_TO(0x82586834, ResolveScene, Resolve);
#define CALL_RETURNING_TO(address, name, callee)                                              \
  FIXED_CODE(".text", #name, "mflr 0; stw 0, -8(1); stwu 1, -16(1); b __call_" #name);        \
  FIXED_CODE(".returns_to." #address, "__call_" #name, "bl " #callee "; b __leave_" #name);   \
  FIXED_CODE(".text", "__leave_" #name, "addi 1, 1, 16; lwz 0, -8(1); mtlr 0; blr");          \
  extern "C" decltype(callee) name

//   DATA_AT(0x82AF3AE4) PlayerList* players;
#define DATA_AT(address) [[gnu::section(".fixed." #address), gnu::used]]
// clang-format on

// Defines `name`, which runs the instructions `moves` and then calls `callee`, for a hook that
// looks at its caller's r23, r27, r28, r29 or r31. Those five are put back afterwards.
// clang-format off
#define CALL_AFTER_MOVES(name, moves, callee)                                      \
  FIXED_CODE(".text", #name,                                                       \
             "mflr 0; stw 0, -8(1); stwu 1, -48(1);"                               \
             "stw 23, 16(1); stw 27, 20(1); stw 29, 24(1); stw 31, 28(1);"         \
             "stw 28, 32(1);"                                                      \
             moves "; bl " #callee ";"                                             \
             "lwz 23, 16(1); lwz 27, 20(1); lwz 29, 24(1); lwz 31, 28(1);"         \
             "lwz 28, 32(1);"                                                      \
             "addi 1, 1, 48; lwz 0, -8(1); mtlr 0; blr")
// clang-format on

// The unused bytes of a record whose other fields lie at offsets that the host knows.
template <unsigned kFrom, unsigned kTo>
struct Gap {
  char bytes[kTo - kFrom] = {};
};
