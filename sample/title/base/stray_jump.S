/* Jumps through the counter into its own middle, where no function starts and which no table
   names: what a jump through a table that the recompiler cannot follow comes to. */
#include "sample/toolchain/macros.S"

  .text
routine StrayJump
  lis r3, 1f@ha
  addi r3, r3, 1f@l
  mtctr r3
  bctr
1:
  blr
end_routine StrayJump
