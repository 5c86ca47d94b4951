/* The shared routines with which the console's compiler saves and restores registers, for guest
   assembly that wants the game's frames. Add this file to the sources of a program that does. */

.macro label family, digits
  .globl __\family\()_\digits
__\family\()_\digits:
.endm

/* Names the entry for the register `number`. */
.macro entry family
  .altmacro
  label \family, %number
  .noaltmacro
.endm

.macro scalar_entries family, move, base, end_slot
  .set number, 14
  .rept 18
    entry \family
    \move number, -8 * (\end_slot - number)(\base)
    .set number, number + 1
  .endr
.endm

/* Registers from 32 up exist only in the VMX128 encoding, which the assembler does not know. */
.macro vector_entries family, opcode, first, last
  .set number, \first
  .rept \last + 1 - \first
    entry \family
    li r11, -16 * (\last + 1 - number)
    .long \opcode | (number & 31) * 0x200000 | (number / 32) * 4 | 11 * 0x10000 | 12 * 0x800
    .set number, number + 1
  .endr
  blr
.endm

  .text
  scalar_entries savegprlr, std, r1, 33
  stw r12, -8(r1)
  blr

  scalar_entries restgprlr, ld, r1, 33
  lwz r12, -8(r1)
  mtlr r12
  blr

  scalar_entries savefpr, stfd, r12, 32
  blr

  scalar_entries restfpr, lfd, r12, 32
  blr

  vector_entries savevmx, 0x7C0001CE, 14, 31   /* stvx */
  vector_entries savevmx, 0x100001C3, 64, 127  /* stvx128 */
  vector_entries restvmx, 0x7C0000CE, 14, 31   /* lvx */
  vector_entries restvmx, 0x100000C3, 64, 127  /* lvx128 */
