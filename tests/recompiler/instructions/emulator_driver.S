/* A 64-bit Linux program that runs each case of EmulatedCases on STATES_PER_CASE records from the
   file that its argument names, and writes the records to standard output as the case left them.
   A record is the MachineState of emulated_test.cc, with the memory block at a fixed address. */
#include "tests/recompiler/instructions/emulated_cases.S"

.macro system_call number
  li r0, \number
  sc
.endm

.macro transfer_state number, descriptor
  mr r3, \descriptor
  mr r4, r20
  li r5, STATE_SIZE
  system_call \number
.endm

.macro move_registers doubleword, double, vector
  .irp number, 3, 4, 5
    \doubleword \number, 8 * (\number - 3)(r20)
  .endr
  .irp number, 1, 2, 3, 4
    \double \number, 24 + 8 * \number(r20)
    li r6, 48 + 16 * \number
    \vector \number, r20, r6
  .endr
.endm

  .abiversion 2
  .text
  .globl _start
_start:
  ld r3, 16(r1)
  li r4, 0
  system_call 5  /* open */
  mr r22, r3
  li r23, 1
  lis r20, STATE_ADDRESS@h
  lis r21, EmulatedCases@h
  ori r21, r21, EmulatedCases@l
next_case:
  lwz r24, 0(r21)
  cmpwi r24, 0
  beq done
  li r25, STATES_PER_CASE
next_state:
  transfer_state 3, r22  /* read */
  lwz r6, 24(r20)
  mtcr r6
  lwz r6, 28(r20)
  mtxer r6
  move_registers ld, lfd, lvx
  mtctr r24
  bctrl
  move_registers std, stfd, stvx
  mfcr r6
  stw r6, 24(r20)
  mfxer r6
  rlwinm r6, r6, 0, 0, 2
  stw r6, 28(r20)
  transfer_state 4, r23  /* write */
  addic. r25, r25, -1
  bne next_state
  addi r21, r21, 12
  b next_case
done:
  li r3, 0
  system_call 1  /* exit */

  .bss
  .space STATE_SIZE
