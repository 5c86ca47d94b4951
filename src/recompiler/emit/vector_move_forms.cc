// Vector instructions that only move data. Registers hold their bytes reversed, so every element
// number and shift direction of the guest is mirrored here.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// These texts use base and ea, which the code around them must define. lvsl and lvsr touch no
// memory: they only use the address to pick a table row. The element stores pass the array of the
// matching width, which tells StoreVectorElement the element size.
constexpr Form kAccesses[] = {
    // The element loads may fill the other elements with anything.
    {"lvx lvxl lvebx lvehx lvewx", "$vD.set(LoadVector(base, ea));"},
    {"lvlx lvlxl", "$vD.set(LoadVectorLeft(base, ea));"},
    {"lvrx lvrxl", "$vD.set(LoadVectorRight(base, ea));"},
    {"lvsl", "$vD.set(TableRow(VectorShiftTableL, ea));"},
    {"lvsr", "$vD.set(TableRow(VectorShiftTableR, ea));"},
    {"stvx stvxl", "StoreVector(base, ea, $vS);"},
    {"stvlx stvlxl", "StoreVectorLeft(base, ea, $vS);"},
    {"stvrx stvrxl", "StoreVectorRight(base, ea, $vS);"},
    {"stvebx", "StoreVectorElement(base, ea, $vS.u8);"},
    {"stvehx", "StoreVectorElement(base, ea, $vS.u16);"},
    {"stvewx", "StoreVectorElement(base, ea, $vS.u32);"},
};

void EmitWordShuffle(FunctionEmitter& out, uint32_t selectors) {
  // The mask lets callers pass selectors with stray upper bits, as PermuteWords does after its
  // complement.
  out.LineFormat("$vD.set(simde_mm_shuffle_epi32($vB.si(), 0x{:02X}));", selectors & 0xFF);
}

void SplatByte(FunctionEmitter& out, const Instruction& in) {
  // Guest byte 0 is host byte 15, so element 3 is read from host byte 12.
  out.LineFormat("$vD.set(simde_mm_shuffle_epi8($vB.si(), simde_mm_set1_epi8({})));",
                 15 - in.Field(16, 4));
}

void SplatHalfword(FunctionEmitter& out, const Instruction& in) {
  // This is the host offset of the element's lower byte: element 0 starts at byte 14 and element 7
  // at byte 0. Element 3 gives 8, and so the selector 0x0908.
  const uint32_t low_byte = 14 - 2 * in.Field(16, 3);
  out.LineFormat("$vD.set(simde_mm_shuffle_epi8($vB.si(), simde_mm_set1_epi16(0x{:02X}{:02X})));",
                 low_byte + 1, low_byte);
}

void SplatWord(FunctionEmitter& out, const Instruction& in) {
  // Multiplying by 0x55 repeats a two-bit selector four times: element 1 is host lane 2, and 2 *
  // 0x55 = 0xAA.
  EmitWordShuffle(out, (3 - in.Field(16, 2)) * 0x55);
}

void PermuteWords(FunctionEmitter& out, const Instruction& in) {
  // The immediate is split over two fields, three upper bits and five lower ones. Complementing a
  // two-bit selector s gives 3 - s, the mirrored lane: the guest's identity 0x1B becomes 0xE4, the
  // host's identity.
  EmitWordShuffle(out, ~(in.Field(6, 3) << 5 | in.Field(16, 5)));
}

void RotateAndInsert(FunctionEmitter& out, const Instruction& in) {
  // Indexed by the number of words to rotate left in guest order. 0x93 moves host lane 2 to lane
  // 3, which is guest word 1 to word 0.
  constexpr uint32_t kRotations[] = {0xE4, 0x93, 0x4E, 0x39};
  // A set mask bit takes the rotated lane and a clear one keeps the old lane of $vD, so the
  // destination is also an input. Mask 8 replaces guest word 0 alone.
  out.LineFormat(
      "$vD.set(simde_mm_blend_ps($vD.ps(), simde_mm_shuffle_ps($vB.ps(), $vB.ps(), 0x{:02X}), "
      "{}));",
      kRotations[in.Field(6, 2)], in.Field(16, 4));
}

// vslo and vsl split one shift count from the guest's last byte: 0x1B shifts by 24 bits and then
// by 3. Merges name $vB first so that $vA's element lands in the higher host position, which comes
// first for the guest.
constexpr Form kPermutations[] = {
    {"vperm", "$vD.set(simde_mm_perm_epi8_($vA.si(), $vB.si(), $vC.si()));"},
    {"vpermwi128", PermuteWords},
    {"vrlimi128", RotateAndInsert},
    {"vsldoi", "$vD.set(simde_mm_alignr_epi8($vA.si(), $vB.si(), 16 - $byteShift));"},
    {"vsr", "$vD.set(simde_mm_vsr($vA.si(), $vB.si()));"},
    {"vsl", "$vD.set(FromQuadword(ToQuadword($vA) << ($vB.u8[0] & 0x07)));"},
    {"vslo", "$vD.set(FromQuadword(ToQuadword($vA) << ($vB.u8[0] & 0x78)));"},
    {"vsro", "$vD.set(FromQuadword(ToQuadword($vA) >> ($vB.u8[0] & 0x78)));"},

    {"vspltb", SplatByte},
    {"vsplth", SplatHalfword},
    {"vspltw", SplatWord},
    {"vspltisb", "$vD.set(simde_mm_set1_epi8($vectorSimm));"},
    {"vspltish", "$vD.set(simde_mm_set1_epi16($vectorSimm));"},
    {"vspltisw", "$vD.set(simde_mm_set1_epi32($vectorSimm));"},

    {"vmrghb", "$vD.set(simde_mm_unpackhi_epi8($vB.si(), $vA.si()));"},
    {"vmrghh", "$vD.set(simde_mm_unpackhi_epi16($vB.si(), $vA.si()));"},
    {"vmrghw", "$vD.set(simde_mm_unpackhi_epi32($vB.si(), $vA.si()));"},
    {"vmrglb", "$vD.set(simde_mm_unpacklo_epi8($vB.si(), $vA.si()));"},
    {"vmrglh", "$vD.set(simde_mm_unpacklo_epi16($vB.si(), $vA.si()));"},
    {"vmrglw", "$vD.set(simde_mm_unpacklo_epi32($vB.si(), $vA.si()));"},

    {"vsel",
     "$vD.set(simde_mm_or_si128(simde_mm_andnot_si128($vC.si(), $vA.si()), "
     "simde_mm_and_si128($vC.si(), $vB.si())));"},
    {"vand", "$vD.set(simde_mm_and_si128($vA.si(), $vB.si()));"},
    {"vandc", "$vD.set(simde_mm_andnot_si128($vB.si(), $vA.si()));"},
    {"vor", "$vD.set(simde_mm_or_si128($vA.si(), $vB.si()));"},
    {"vxor", "$vD.set(simde_mm_xor_si128($vA.si(), $vB.si()));"},
    {"vnor", "$vD.set(Complement(simde_mm_or_si128($vA.si(), $vB.si())));"},

    // The vector status register always reads as "denormals are flushed, nothing saturated".
    {"mfvscr", "$vD.set(simde_mm_cvtsi32_si128(0x10000));"},
    {"mtvscr", ""},
};

}  // namespace

const FormGroup kVectorMemoryForms{kAccesses};
const FormGroup kVectorPermuteForms{kPermutations};

}  // namespace recompiler
