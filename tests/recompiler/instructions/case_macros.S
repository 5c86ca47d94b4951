/* A case is a routine of a few instructions. Its record in a table is three words: the routine, its
   text, and a number that the table's user gives a meaning. */

.macro begin_cases table
  .section .rodata.cases, "a"
  .balign 4
  .globl \table
\table:
.endm

.macro case tag, text
  .text
  .type case_\@, @function
case_\@:
  \text
  blr
  .size case_\@, . - case_\@
  .section .rodata.texts, "a"
.Ltext_\@:
  .asciz "\text"
  .section .rodata.cases, "a"
  .long case_\@, .Ltext_\@, \tag
.endm

.macro end_cases
  .long 0
.endm
