/* Instructions whose translation follows the architecture. Each works on the registers of
   MachineState: r3 to r5, f1 to f4, v1 to v4, the condition register and the carry. */
#include "tests/recompiler/instructions/case_macros.S"
#include "tests/recompiler/instructions/rules.h"

.macro each rules, operands, mnemonics:vararg
  .irp mnemonic, \mnemonics
    case \rules, "\mnemonic \operands"
  .endr
.endm

.macro record_form rules, operands, mnemonic
  case \rules|RECORDS, "\mnemonic\(). \operands"
.endm

/* Each instruction and its record form. */
.macro both rules, operands, mnemonics:vararg
  .irp mnemonic, \mnemonics
    case \rules, "\mnemonic \operands"
    record_form \rules, "\operands", \mnemonic
  .endr
.endm

begin_cases EmulatedCases

both EXACT, "r3,r4,r5", add, subf, mullw, mulld, mulhd, mulhdu, and, andc, or, orc, xor, nand, nor
both EXACT, "r3,r4,r5", eqv, slw, srw, sraw, sld, srd, srad
both EXACT, "r3,r4", neg, extsb, extsh, extsw, cntlzw, cntlzd, mr
both WORD_OPERANDS, "r3,r4,r5", addc, adde, subfc, subfe
each WORD_OPERANDS, "r3,r3,r3", adde, subfe, sraw
both WORD_OPERANDS, "r3,r4", addme, addze, subfme, subfze
both LOW_WORD, "r3,r4,r5", mulhw, mulhwu
both LOW_WORD|DIVIDES, "r3,r4,r5", divw, divwu
both DIVIDES, "r3,r4,r5", divd, divdu
.irp immediate, 0, 1, -1, 0x7FFF, -0x8000
  each EXACT, "r3,r4,\immediate", addi, addis, mulli
  each EXACT, "r3,\immediate", li, lis
  each WORD_OPERANDS, "r3,r4,\immediate", addic, subfic
  each WORD_OPERANDS|RECORDS, "r3,r4,\immediate", addic.
  each EXACT, "cr3,r4,\immediate", cmpwi, cmpdi
.endr
each EXACT, "r3,r4,0x8001", ori, oris, xori, xoris
each RECORDS, "r3,r4,0x8001", andi., andis.
each EXACT, "cr7,r4,0x8000", cmplwi, cmpldi
each EXACT, "cr5,r4,r5", cmpw, cmplw, cmpd, cmpld
.irp shift, 0, 1, 31
  both EXACT, "r3,r4,\shift", srawi, slwi, srwi
  both EXACT, "r3,r4,\shift,4,27", rlwinm, rlwimi
  both EXACT, "r3,r4,\shift,31,29", rlwinm, rlwimi
.endr
.irp shift, 0, 7, 40, 63
  both EXACT, "r3,r4,\shift", sradi
  each EXACT, "r3,r4,\shift,37", rldicl, rldicr, rldic, rldimi
.endr
both EXACT, "r3,r4,r5,3,20", rlwnm
both EXACT, "r3,r4,r5,20,3", rlwnm
both EXACT, "r3,r4,r5,35", rldcl, rldcr

each EXACT, "5,10,31", crand, crandc, cror, crorc, crxor, crnand, crnor, creqv
case EXACT, "mcrf cr2,cr7"
case EXACT, "mfcr r3"
case EXACT, "mtcrf 0xFF,r4"
case EXACT, "mtcrf 0x92,r4"
case EXACT, "mtctr r4; mfctr r3"
case EXACT, "rlwinm r4,r4,0,0,2; mtxer r4; mfxer r3; cmpw r4,r5"
.irp options, 0, 2, 4, 8, 10, 12, 16, 18, 20
  case WORD_OPERANDS, "mtctr r4; bc \options,9,.+8; li r3,1; mfctr r4"
  case WORD_OPERANDS, "mtctr r4; bclr \options,30; li r3,1"
.endr

each ADDRESSES, "r3,-12(r4)", lbz, lbzu, lhz, lhzu, lha, lhau, lwz, lwzu, lwa, ld, ldu
each ADDRESSES, "r3,20(r4)", stb, stbu, sth, sthu, stw, stwu, std, stdu
each ADDRESSES, "r3,r4,r5", lbzx, lbzux, lhzx, lhzux, lhax, lhaux, lwzx, lwzux, lwax, lwaux, ldx
each ADDRESSES, "r3,r4,r5", ldux, lhbrx, lwbrx, ldbrx, stbx, stbux, sthx, sthux, stwx, stwux, stdx
each ADDRESSES, "r3,r4,r5", stdux, sthbrx, stwbrx, stdbrx
case ADDRESSES, "lwzx r3,0,r4"
case ADDRESSES, "stwu r4,-16(r4)"
case ADDRESSES, "lmw r30,0(r4); mr r3,r30; mr r30,r5; stmw r30,16(r4)"
case ADDRESSES, "lwarx r3,0,r4; stwcx. r5,0,r4"
case ADDRESSES, "rldicr r6,r4,0,60; ldarx r3,0,r6; stdcx. r5,0,r6"
each ADDRESSES, "f1,8(r4)", lfd, lfdu, stfd, stfdu
each ADDRESSES, "f1,r4,r5", lfdx, lfdux, stfdx, stfdux, stfiwx
each ADDRESSES|SINGLES, "f1,8(r4)", lfs, lfsu, stfs, stfsu
each ADDRESSES|SINGLES, "f1,r4,r5", lfsx, lfsux, stfsx, stfsux

each EXACT, "f1,f2,f3", fadd, fsub, fmul, fdiv
each SINGLES, "f1,f2,f3", fadds, fsubs, fmuls, fdivs
each EXACT, "f1,f2,f3,f4", fmadd, fmsub, fnmadd, fnmsub, fsel
each SINGLES, "f1,f2,f3,f4", fmadds, fmsubs, fnmadds, fnmsubs
each EXACT, "f1,f2", fmr, fneg, fabs, fnabs, fsqrt, frsp, fcfid, fctid, fctidz
each SINGLES, "f1,f2", fsqrts
/* Neighbouring registers, whose stores the host compiler may join. */
case SINGLES, "fadds f1,f2,f3; fmuls f2,f3,f4"
case SINGLES, "fmadds f1,f2,f3,f4; fsqrts f2,f2"
case EXACT, "frsp f1,f3; frsp f2,f4"
each WORD_IN_F1, "f1,f2", fctiw, fctiwz
each EXACT, "cr6,f2,f3", fcmpu, fcmpo
.irp mode, 1, 2, 3
  case EXACT, "mtfsfi 7,\mode; fdiv f1,f2,f3; frsp f2,f2; fctid f3,f3; fmadd f4,f4,f4,f1; mtfsfi 7,0"
  case EXACT, "mtfsfi 7,\mode; fcfid f1,f2; fsqrts f3,f3; fadds f4,f4,f1; mtfsfi 7,0"
.endr
case EXACT, "mtfsb1 30; frsp f1,f2; mtfsb0 30; frsp f3,f2"

each ADDRESSES, "v1,r4,r5", lvx, lvxl, lvsl, lvsr, stvx, stvxl, stvebx, stvehx, stvewx
each EXACT, "v1,v2,v3,v4", vperm, vsel, vmladduhm, vmsumubm, vmsummbm, vmsumuhm, vmsumshm
each SPLAT_COUNT, "v1,v2,v3", vsl, vsr
each EXACT, "v1,v2,v3", vslo, vsro, vand, vandc, vor, vxor, vnor, vaddcuw, vsubcuw
.irp width, b, h, w
  each EXACT, "v1,v2,v3", vaddu\width\()m, vaddu\width\()s, vadds\width\()s, vmrgh\width
  each EXACT, "v1,v2,v3", vsubu\width\()m, vsubu\width\()s, vsubs\width\()s, vmrgl\width
  each EXACT, "v1,v2,v3", vmaxu\width, vmaxs\width, vminu\width, vmins\width
  each EXACT, "v1,v2,v3", vavgu\width, vavgs\width, vrl\width, vsl\width, vsr\width, vsra\width
  each EXACT, "v1,v2,v3", vcmpequ\width\()., vcmpgtu\width\()., vcmpgts\width\()., vcmpequ\width
  each EXACT, "v1,v2,1", vsplt\width
  each EXACT, "v1,-7", vspltis\width
.endr
each EXACT, "v1,v2,v3", vmuleub, vmuleuh, vmulesb, vmulesh, vmuloub, vmulouh, vmulosb, vmulosh
each EXACT, "v1,v2,v3", vpkuhum, vpkuwum, vpkuhus, vpkuwus, vpkshus, vpkswus, vpkshss, vpkswss
each EXACT, "v1,v2", vupkhsb, vupkhsh, vupklsb, vupklsh, vupkhpx, vupklpx
.irp amount, 0, 5, 15
  each EXACT, "v1,v2,v3,\amount", vsldoi
  each EXACT, "v1,v2,\amount", vcfsx, vcfux, vctsxs, vctuxs
.endr
each FLOAT_LANES, "v1,v2,v3", vaddfp, vsubfp, vmaxfp, vminfp, vcmpeqfp., vcmpgefp., vcmpgtfp.
each FLOAT_LANES, "v1,v2,v3", vcmpbfp, vcmpbfp.
each FLOAT_LANES, "v1,v2,v3,v4", vmaddfp, vnmsubfp
each FLOAT_LANES, "v1,v2", vrfin, vrfim, vrfip, vrfiz, vrefp

end_cases
