/* The entry point of a guest whose routines are only called one by one. */
#include "sample/toolchain/macros.S"

  .text
routine xstart
  blr
end_routine xstart
