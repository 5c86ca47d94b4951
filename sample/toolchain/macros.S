/* For guest assembly. The recompiler translates what lies between `routine` and `end_routine`. */

.macro routine name
  .globl \name
  .type \name, @function
\name:
.endm

.macro end_routine name
  .size \name, . - \name
.endm

/* Goes on at a guest address that the host knows, for a routine or a call site. All of a program's
   fixed addresses must be in one file, in ascending order. */
.macro at address
  .section .text.fixed, "ax"
  .org \address - 0x82160000
.endm

/* The thunk through which the guest calls a kernel export. Its words are never run. */
.macro import name
  .globl \name
\name:
__imp__\name:
  .fill 4, 4, 0
.endm

/* Marks the next load or store as one that may reach the device window. */
.macro device_access
__device_access_\@:
.endm
