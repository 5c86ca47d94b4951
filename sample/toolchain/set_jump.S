/* The recompiler replaces every call of these two routines, so they need only addresses. */
  .text
  .globl setjmp, longjmp
setjmp:
  trap
longjmp:
  trap
