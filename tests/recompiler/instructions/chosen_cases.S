/* Instructions that the emulator lacks, or whose translation differs from the architecture on
   purpose. The tests name a case by its text. */
#include "sample/toolchain/vmx128.S"
#include "tests/recompiler/instructions/case_macros.S"

/* A VMX128 instruction on v101, v102 and v67 in place of v1, v2 and v3, followed in the table by
   the VMX instructions that must give the same. */
.macro pair primary, code, plain
  case 0, "vx128 \primary,\code,101,102,67"
  case 0, "\plain"
.endm
.macro unary_pair code, immediate, plain
  case 0, "vx128 6,\code,101,\immediate,67"
  case 0, "\plain"
.endm
.macro memory_pair code, plain
  case 0, "vx128 4,\code,101,4,5"
  case 0, "\plain v1,r4,r5"
.endm

begin_cases Vmx128Pairs
memory_pair 3, lvsl
memory_pair 67, lvsr
memory_pair 131, lvewx
memory_pair 195, lvx
memory_pair 387, stvewx
memory_pair 451, stvx
memory_pair 707, lvx
memory_pair 963, stvx
memory_pair 1027, lvlx
memory_pair 1091, lvrx
memory_pair 1283, stvlx
memory_pair 1347, stvrx
memory_pair 1539, lvlx
memory_pair 1603, lvrx
memory_pair 1795, stvlx
memory_pair 1859, stvrx
pair 4, 16+(11<<6), "vsldoi v1,v2,v3,11"
pair 5, 4<<6, "vperm v1,v2,v3,v4"
pair 5, 16, "vaddfp v1,v2,v3"
pair 5, 80, "vsubfp v1,v2,v3"
pair 5, 144, "vspltisw v1,-1; vslw v1,v1,v1; vmaddfp v1,v2,v3,v1"
pair 5, 208, "vmaddfp v1,v2,v3,v1"
pair 5, 272, "vmaddfp v1,v2,v1,v3"
pair 5, 336, "vnmsubfp v1,v2,v3,v1"
pair 5, 528, "vand v1,v2,v3"
pair 5, 592, "vandc v1,v2,v3"
pair 5, 512, "vpkshss v1,v2,v3"
pair 5, 576, "vpkshus v1,v2,v3"
pair 5, 640, "vpkswss v1,v2,v3"
pair 5, 704, "vpkswus v1,v2,v3"
pair 5, 768, "vpkuhum v1,v2,v3"
pair 5, 832, "vpkuhus v1,v2,v3"
pair 5, 896, "vpkuwum v1,v2,v3"
pair 5, 960, "vpkuwus v1,v2,v3"
pair 5, 912, "vslo v1,v2,v3"
pair 5, 976, "vsro v1,v2,v3"
pair 5, 656, "vnor v1,v2,v3"
pair 5, 720, "vor v1,v2,v3"
pair 5, 784, "vxor v1,v2,v3"
pair 5, 848, "vsel v1,v2,v3,v1"
pair 6, 0, "vcmpeqfp v1,v2,v3"
pair 6, 64, "vcmpeqfp. v1,v2,v3"
pair 6, 64+128, "vcmpgefp. v1,v2,v3"
pair 6, 64+256, "vcmpgtfp. v1,v2,v3"
pair 6, 384, "vcmpbfp v1,v2,v3"
pair 6, 64+384, "vcmpbfp. v1,v2,v3"
pair 6, 64+512, "vcmpequw. v1,v2,v3"
pair 6, 80, "vrlw v1,v2,v3"
pair 6, 208, "vslw v1,v2,v3"
pair 6, 336, "vsraw v1,v2,v3"
pair 6, 464, "vsrw v1,v2,v3"
pair 6, 640, "vmaxfp v1,v2,v3"
pair 6, 704, "vminfp v1,v2,v3"
pair 6, 768, "vmrghw v1,v2,v3"
pair 6, 832, "vmrglw v1,v2,v3"
unary_pair 560, 3, "vctsxs v1,v3,3"
unary_pair 624, 0, "vctuxs v1,v3,0"
unary_pair 688, 31, "vcfsx v1,v3,31"
unary_pair 752, 7, "vcfux v1,v3,7"
unary_pair 816, 0, "vrfim v1,v3"
unary_pair 880, 0, "vrfin v1,v3"
unary_pair 944, 0, "vrfip v1,v3"
unary_pair 1008, 0, "vrfiz v1,v3"
unary_pair 896, 0, "vupkhsb v1,v3"
unary_pair 960, 0, "vupklsb v1,v3"
unary_pair 1584, 0, "vrefp v1,v3"
unary_pair 1648, 0, "vrsqrtefp v1,v3"
unary_pair 1712, 0, "vexptefp v1,v3"
unary_pair 1776, 0, "vlogefp v1,v3"
unary_pair 1840, 2, "vspltw v1,v3,2"
unary_pair 1904, 29, "vspltisw v1,-3"
end_cases

.macro vmsum3fp128
  vx128 5, 400, 1, 2, 3
.endm
.macro vmsum4fp128
  vx128 5, 464, 1, 2, 3
.endm
.macro vupkd3d128 format
  vx128 6, 2032, 1, (\format<<2), 2
.endm
.macro dcbz128 address
  .long 0x7C2007EC | (\address << 11)
.endm

.macro cases texts:vararg
  .irp text, \texts
    case 0, "\text"
  .endr
.endm

begin_cases ChosenCases
cases "addic r3,r4,-1", "addic. r3,r4,1", "mr. r3,r4", "mulhw r3,r4,r5", "divw r3,r4,r5"
cases "divwu r3,r4,r5", "divd r3,r4,r5", "divdu r3,r4,r5", "mtctr r4; bdnzlr; mfctr r3"
cases "lbzu r5,1(r4); mr r3,r4"
cases "fres f1,f2", "frsqrte f1,f2", "fctiwz f1,f2", "fctidz f1,f2", "mtfsf 255,f2; mffs f1"
cases "fmul f1,f2,f2; fmsubs f1,f2,f2,f1"
cases "mtfsf 255,f2; stfs f1,0(r4); mtfsfi 7,0"
cases "vaddfp v1,v1,v1; fadd f1,f2,f2", "fadd f1,f2,f2; vaddfp v1,v2,v2"
cases "vmaddfp v1,v2,v3,v1", "vnmsubfp v1,v2,v3,v1", "vmaxfp v1,v2,v3", "vminfp v1,v2,v3"
cases "vcmpbfp v1,v2,v3", "vrefp v1,v2", "vrsqrtefp v1,v2", "vexptefp v1,v2", "vlogefp v1,v2"
cases "vctsxs v1,v2,0", "vctuxs v1,v2,0", "vcfux v1,v2,0", "vsr v1,v2,v3"
cases "vmsum3fp128", "vmsum4fp128", "vpermwi128 1,2,0x63", "vrlimi128 1,2,4,3"
cases "vrlimi128 1,2,11,1"
cases "vupkd3d128 1", "vupkd3d128 5"
cases "lvlx v1,0,r4; addi r5,r4,16; lvrx v2,0,r5; vor v1,v1,v2"
cases "stvlx v1,0,r4; addi r5,r4,16; stvrx v1,0,r5"
cases "dcbz 0,r4", "dcbz128 4"
end_cases
