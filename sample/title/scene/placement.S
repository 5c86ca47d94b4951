/* Where a mesh is drawn: its pose as a matrix into the world, and that matrix as the view sees it,
   for the vertex shaders. Written as the game's own code is: in the game's frame, with the
   general, floating-point and vector registers that it keeps saved through the millicode, and with
   VMX128's registers. */
#include "sample/toolchain/macros.S"
#include "sample/toolchain/vmx128.S"

/* Below the caller's stack pointer lie the link word and r29 to r31, then f29 to f31, then v120 to
   v127 from the next multiple of 16 down; the frame also holds a callee's back chain and link
   word. */
.set kGprArea, 8 * (33 - 29)
.set kFprArea, kGprArea + 8 * (32 - 29)
.set kFrame, 0xE0

/* The rows of the matrix at rP, wherever it lies, from the registers v124 to v127. */
.macro store_rows p
  addi r7, \p, 16
  addi r8, \p, 32
  addi r9, \p, 48
  addi r10, \p, 64
  stvlx128 124, 0, \p
  stvrx128 124, 0, 7
  stvlx128 125, 0, 7
  stvrx128 125, 0, 8
  stvlx128 126, 0, 8
  stvrx128 126, 0, 9
  stvlx128 127, 0, 9
  stvrx128 127, 0, 10
.endm

/* r3: the view's matrix into clip space, r4: the pose (right, up, back, position), r5: receives
   the pose's matrix, r6: receives the product of the two. */
routine PlaceMesh
  mflr r12
  bl __savegprlr_29
  addi r12, r1, -kGprArea
  bl __savefpr_29
  addi r12, r1, -kFprArea
  bl __savevmx_120
  stwu r1, -kFrame(r1)
  mr r29, r3
  mr r30, r5
  mr r31, r6

  /* The pose's twelve words, wherever they lie: v120 = (right, up.x), v121 = (up.y, up.z,
     back.x, back.y), v122 = (back.z, position). */
  addi r7, r4, 16
  addi r8, r4, 32
  addi r9, r4, 48
  lvlx128 120, 0, 4
  lvrx128 121, 0, 7
  vor128 120, 120, 121
  lvlx128 121, 0, 7
  lvrx128 122, 0, 8
  vor128 121, 121, 122
  lvlx128 122, 0, 8
  lvrx128 123, 0, 9
  vor128 122, 122, 123
  /* The position, a word at a time. */
  lfs f29, 36(r4)
  lfs f30, 40(r4)
  lfs f31, 44(r4)

  /* Row k holds component k of right, up and back, then of the position, which goes in last; the
     last row is (0, 0, 0, 1). */
  vor128 124, 120, 120
  vrlimi128 124, 120, 4, 2
  vrlimi128 124, 121, 2, 0
  vpermwi128 125, 120, 0x6C
  vrlimi128 125, 121, 4, 3
  vrlimi128 125, 121, 2, 1
  vpermwi128 126, 120, 0xB1
  vrlimi128 126, 121, 4, 0
  vrlimi128 126, 122, 2, 2
  vspltisw128 127, 0
  vspltisw128 123, 1
  vcsxwfp128 123, 123, 0
  vrlimi128 127, 123, 1, 0
  store_rows 30
  stfs f29, 12(r30)
  stfs f30, 28(r30)
  stfs f31, 44(r30)

  mr r3, r29
  mr r4, r30
  mr r5, r31
  bl MultiplyMatrices

  addi r1, r1, kFrame
  addi r12, r1, -kFprArea
  bl __restvmx_120
  addi r12, r1, -kGprArea
  bl __restfpr_29
  b __restgprlr_29
end_routine PlaceMesh
