// A switch in one case of another: the inner table is reached only through the outer one.

#include <stdint.h>

extern "C" uint32_t Nested(uint32_t operation, uint32_t variant, uint32_t value) {
  switch (operation) {
    case 0:
      return value + 1;
    case 1:
      return value * 3;
    case 2:
      switch (variant) {
        case 0:
          return value ^ 0x55;
        case 1:
          return value - 7;
        case 2:
          return value << 1;
        case 3:
          return value >> 1;
        case 4:
          return value | 9;
        case 5:
          return value & 0xF0;
        default:
          return 11;
      }
    case 3:
      return value - 2;
    case 4:
      return value << 3;
    case 5:
      return value ^ 3;
    default:
      return 0;
  }
}
