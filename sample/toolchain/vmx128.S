/* The assembler does not know VMX128, whose encodings reach the registers v32 to v127. These
   macros assemble its instructions from words; every operand is a register number or an
   immediate. */

/* Scatters seven-bit register numbers over the word. */
.macro vx128 primary, code, d, a, b
  .long (\primary << 26) | \code | ((\d & 31) << 21) | ((\d >> 5) << 2) | ((\a & 31) << 16) | (\a & 32) | ((\a & 64) << 4) | ((\b & 31) << 11) | (\b >> 5)
.endm

/* Defines `name d, a, b`. The loads and stores take rA + rB, or rB alone when rA is 0. */
.macro three_registers name, primary, code
  .macro \name d, a, b
    vx128 \primary, \code, \d, \a, \b
  .endm
.endm
three_registers lvlx128, 4, 1027
three_registers lvrx128, 4, 1091
three_registers stvlx128, 4, 1283
three_registers stvrx128, 4, 1347
three_registers vaddfp128, 5, 16
three_registers vmulfp128, 5, 144
three_registers vor128, 5, 720

/* Defines `name d, b, immediate`, whose immediate takes the place of vA. */
.macro register_and_immediate name, code
  .macro \name d, b, immediate
    vx128 6, \code, \d, \immediate, \b
  .endm
.endm
register_and_immediate vcsxwfp128, 688
register_and_immediate vspltw128, 1840

.macro vspltisw128 d, immediate
  vx128 6, 1904, \d, (\immediate & 31), 0
.endm
/* Element i of vD takes element (order >> (6 - 2i)) & 3 of vB. */
.macro vpermwi128 d, b, order
  vx128 6, 528 | ((\order >> 5) << 6), \d, (\order & 31), \b
.endm
/* Element i of vD takes element (i + rotation) & 3 of vB where the mask has the bit 8 >> i. */
.macro vrlimi128 d, b, mask, rotation
  vx128 6, 1808 | (\rotation << 6), \d, \mask, \b
.endm
