/* The start of a guest program that runs as a Linux program, in an emulator, to be compared with
   its translation: `Main` receives the arguments, and `SystemCall` makes a Linux system call. */

  .text
  .globl _start
_start:
  addi r3, r1, 4
  clrrwi r1, r1, 4
  stwu r1, -32(r1)
  b Main

  .globl SystemCall
SystemCall:
  mr r0, r6
  sc
  blr
