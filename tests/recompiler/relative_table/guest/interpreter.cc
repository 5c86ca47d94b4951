// An interpreter's dispatch loop, whose switch the guest compiler turns into a jump table.

#include <stdint.h>

// Runs the bytes of `code` as opcodes on one 32-bit accumulator, which starts at zero and wraps,
// until opcode 7 or `length` ends the run.
extern "C" uint32_t Interpret(const uint8_t* code, uint32_t length) {
  uint32_t accumulator = 0;
  for (uint32_t at = 0; at < length;) {
    switch (code[at++]) {
      case 0:
        accumulator += 1;
        break;
      case 1:
        accumulator *= 3;
        break;
      case 2:
        accumulator ^= 0x55;
        break;
      case 3:
        accumulator -= 7;
        break;
      case 4:
        accumulator <<= 1;
        break;
      case 5:
        accumulator >>= 1;
        break;
      case 6:
        // The operand is the following byte, stepped over here so that it is not dispatched as an
        // opcode: 0, 1, 6, 40 gives 1, 3, then 43.
        accumulator += code[at++];
        break;
      case 7:
        return accumulator;
      default:
        accumulator = ~accumulator;
        break;
    }
  }
  return accumulator;
}
