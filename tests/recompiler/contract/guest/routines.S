/* Guest routines for contract_test.cc: one for each way in which guest code meets the host. */
#include "sample/toolchain/macros.S"

/* A routine that ends in a return after its instructions. */
.macro leaf name, text
routine \name
  \text
  blr
end_routine \name
.endm

at 0x82160100
leaf Hooked, "addi r3,r3,1"

  .text
import KeQueryPerformanceFrequency

leaf CallHooked, "bl Hooked"
leaf JumpToHooked, "b Hooked"
leaf JumpToHookedIfZero, "cmpwi r3,0; beq Hooked"
leaf CallCounter, "bctrl"
leaf JumpToCounter, "bctr"
leaf CallLink, "blrl"
leaf CallReplacedImport, "bl KeQueryPerformanceFrequency"

routine RunsIntoNext
  li r3, 40
end_routine RunsIntoNext
leaf AddTwo, "addi r3,r3,2"

/* The table is longer than the bound test allows, and the index register is overwritten. */
routine Switch
  cmplwi cr6, r3, 2
  bgtlr cr6
  lis r12, SwitchTable@ha
  addi r12, r12, SwitchTable@l
  slwi r3, r3, 2
  lwzx r3, r12, r3
  mtctr r3
  bctr
  li r3, 10
  blr
  li r3, 20
  blr
end_routine Switch

/* The table's address comes from the caller, where the recompiler cannot see it. */
routine UntracedSwitch
  lwzx r3, r3, r4
  mtctr r3
  bctr
  li r3, 30
  blr
end_routine UntracedSwitch

routine Decrement
  mtctr r4
1:
  mfmsr r10
  mtmsrd r13
  lwarx r11, 0, r3
  addi r11, r11, -1
  stwcx. r11, 0, r3
  mtmsrd r10
  bne 1b
  bdnz 1b
  blr
end_routine Decrement
leaf Enter, "mtmsrd r13; mfmsr r3"
leaf Leave, "mtmsrd r10; mfmsr r3"
leaf Reserve, "ldarx r5,0,r3; lwarx r4,0,r3"
leaf StoreIfUnchanged, "stwcx. r4,0,r3"

routine WaitForWord
1:
  sync
  lwz r4, 0(r3)
  cmpwi r4, 0
  beq 1b
  blr
end_routine WaitForWord

leaf TrapAlways, "twi 31,0,22; twi 31,0,21; twi 31,0,25; twi 31,0,20; li r3,7"
leaf TrapWord, "twi 6,r3,0"
leaf TrapDoubleword, "tdi 6,r3,0"
leaf TrapOnEqualRegisters, "tw 4,r3,r4; td 4,r3,r4"
leaf ReadTimeBase, "mftb r3"

routine DeviceAccesses
  device_access
  stw r4, 0(r3)
  device_access
  lwbrx r5, 0, r3
  device_access
  lhz r6, 0(r3)
  blr
end_routine DeviceAccesses
leaf PlainStore, "stw r4,0(r3)"

/* Changes registers and both floating-point modes between the set-jump and the long-jump. */
routine JumpBack
  bl setjmp
  cmpwi r3, 0
  bnelr
  li r31, 1
  addi r1, r1, -64
  mtfsfi 7, 1
  vaddfp v5, v5, v5
  li r3, 0x1000
  bl Unwind
end_routine JumpBack
leaf Unwind, "b longjmp"

/* The game's frame: saves through the millicode, clobbers, and restores. */
routine KeepsRegisters
  mflr r12
  bl __savegprlr_29
  addi r12, r1, -0x20
  bl __savefpr_30
  addi r12, r1, -0x30
  bl __savevmx_126
  li r29, 0
  fsub f30, f30, f30
  .long 0x17C0031C  /* vxor128 v126, v0, v0 */
  bl __restvmx_126
  addi r12, r1, -0x20
  bl __restfpr_30
  b __restgprlr_29
end_routine KeepsRegisters

  .section .rodata
  .balign 4
  .globl SwitchTable
SwitchTable:
  .long Switch + 32, Switch + 40, Switch + 32, Switch + 40, UntracedSwitch + 12, AddTwo
