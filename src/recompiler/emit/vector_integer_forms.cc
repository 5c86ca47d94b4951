// Vector integer arithmetic, compares, shifts, packs and unpacks. Saturation is not recorded.

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// The other packed formats do not occur in the game.
void UnpackDirect3D(FunctionEmitter& out, const Instruction& in) {
  // These are the values of the format field that have a form; each selects its own unpacking
  // helper.
  constexpr uint32_t kNormalizedShorts = 1;
  constexpr uint32_t kFourHalves = 5;
  // The field is three bits wide, so it ranges from 0 to 7 and six of its values end in the
  // rejection below.
  const uint32_t format = in.Field(18, 3);
  // The format is settled while recompiling, so the emitted code holds one direct helper call and
  // no test of the format.
  if (format == kNormalizedShorts) return out.Line("$vD.set(UnpackNormalizedShorts($vB.si()));");
  if (format == kFourHalves) return out.Line("$vD.set(UnpackHalves($vB.si()));");
  // No assignment to $vD is emitted on this path. The message carries the number, so a field of 3
  // reports "unknown packed format 3".
  out.Reject(fmt::format("unknown packed format {}", format));
}

// Emits the update of cr6 for the compares. It looks at the finished result in $vD instead of the
// operands, so it must follow the form's own text. It relies on each compare filling a lane with
// all ones or all zeros.
void Record(FunctionEmitter& out, const Instruction& in) {
  // The element size is read from the mnemonic's spelling: vcmpequw, vcmpgtsw and vcmpgtuw contain
  // a 'w', while the byte and halfword compares do not. A compare added to the table has to keep
  // to this, or it will be recorded with the wrong mask.
  const bool compares_words = in.info->mnemonic.find('w') != std::string_view::npos;
  // Halfword compares can share the byte mask because both bytes of a lane are equal. All bytes
  // are set exactly when all halfwords are, and no byte is set exactly when no halfword is.
  out.Line(compares_words ? "ctx.cr6.setFromMask($vD.ps());"
                          : "ctx.cr6.setFromByteMask($vD.si());");
}

// Where a form uses MapLanes, its lambda takes s64 operands, so 32-bit sums and differences cannot
// overflow: vaddcuw on 0xFFFFFFFF and 1 gets 0x100000000 and keeps the carry, 1. The lambdas with
// -(a > b) turn true into -1, a lane of all ones. The left shifts mask their counts first because
// the guest uses only the low bits, while the host clears a lane whose count is too large: a vslw
// count of 33 shifts by 1. Packs name $vB first since the host puts its first operand in the low
// half, where reversed registers hold the guest's last elements.
constexpr Form kForms[] = {
    {"vaddubm", "$vD.set(simde_mm_add_epi8($vA.si(), $vB.si()));"},
    {"vadduhm", "$vD.set(simde_mm_add_epi16($vA.si(), $vB.si()));"},
    {"vadduwm", "$vD.set(simde_mm_add_epi32($vA.si(), $vB.si()));"},
    {"vaddubs", "$vD.set(simde_mm_adds_epu8($vA.si(), $vB.si()));"},
    {"vadduhs", "$vD.set(simde_mm_adds_epu16($vA.si(), $vB.si()));"},
    {"vadduws", "$vD.set(simde_mm_adds_epu32($vA.si(), $vB.si()));"},
    {"vaddsbs", "$vD.set(simde_mm_adds_epi8($vA.si(), $vB.si()));"},
    {"vaddshs", "$vD.set(simde_mm_adds_epi16($vA.si(), $vB.si()));"},
    {"vaddsws",
     "$vD.set(MapLanes<s32>($vA, $vB, [](s64 a, s64 b) { return Saturate<s32>(a + b); }));"},
    {"vaddcuw", "$vD.set(MapLanes<u32>($vA, $vB, [](s64 a, s64 b) { return (a + b) >> 32; }));"},

    {"vsububm", "$vD.set(simde_mm_sub_epi8($vA.si(), $vB.si()));"},
    {"vsubuhm", "$vD.set(simde_mm_sub_epi16($vA.si(), $vB.si()));"},
    {"vsubuwm", "$vD.set(simde_mm_sub_epi32($vA.si(), $vB.si()));"},
    {"vsububs", "$vD.set(simde_mm_subs_epu8($vA.si(), $vB.si()));"},
    {"vsubuhs", "$vD.set(simde_mm_subs_epu16($vA.si(), $vB.si()));"},
    {"vsubsbs", "$vD.set(simde_mm_subs_epi8($vA.si(), $vB.si()));"},
    {"vsubshs", "$vD.set(simde_mm_subs_epi16($vA.si(), $vB.si()));"},
    {"vsubuws",
     "$vD.set(MapLanes<u32>($vA, $vB, [](s64 a, s64 b) { return Saturate<u32>(a - b); }));"},
    {"vsubsws",
     "$vD.set(MapLanes<s32>($vA, $vB, [](s64 a, s64 b) { return Saturate<s32>(a - b); }));"},
    {"vsubcuw", "$vD.set(MapLanes<u32>($vA, $vB, [](s64 a, s64 b) { return a >= b; }));"},

    {"vavgub", "$vD.set(simde_mm_avg_epu8($vA.si(), $vB.si()));"},
    {"vavguh", "$vD.set(simde_mm_avg_epu16($vA.si(), $vB.si()));"},
    {"vavgsb", "$vD.set(simde_mm_avg_epi8($vA.si(), $vB.si()));"},
    {"vavgsh", "$vD.set(simde_mm_avg_epi16($vA.si(), $vB.si()));"},
    {"vavguw", "$vD.set(MapLanes<u32>($vA, $vB, [](s64 a, s64 b) { return (a + b + 1) >> 1; }));"},
    {"vavgsw", "$vD.set(MapLanes<s32>($vA, $vB, [](s64 a, s64 b) { return (a + b + 1) >> 1; }));"},
    {"vmaxub", "$vD.set(simde_mm_max_epu8($vA.si(), $vB.si()));"},
    {"vmaxuh", "$vD.set(simde_mm_max_epu16($vA.si(), $vB.si()));"},
    {"vmaxuw", "$vD.set(simde_mm_max_epu32($vA.si(), $vB.si()));"},
    {"vmaxsb", "$vD.set(simde_mm_max_epi8($vA.si(), $vB.si()));"},
    {"vmaxsh", "$vD.set(simde_mm_max_epi16($vA.si(), $vB.si()));"},
    {"vmaxsw", "$vD.set(simde_mm_max_epi32($vA.si(), $vB.si()));"},
    {"vminub", "$vD.set(simde_mm_min_epu8($vA.si(), $vB.si()));"},
    {"vminuh", "$vD.set(simde_mm_min_epu16($vA.si(), $vB.si()));"},
    {"vminuw", "$vD.set(simde_mm_min_epu32($vA.si(), $vB.si()));"},
    {"vminsb", "$vD.set(simde_mm_min_epi8($vA.si(), $vB.si()));"},
    {"vminsh", "$vD.set(simde_mm_min_epi16($vA.si(), $vB.si()));"},
    {"vminsw", "$vD.set(simde_mm_min_epi32($vA.si(), $vB.si()));"},

    {"vmuleub", "$vD.set(MultiplyWidening<u8, u16, Elements::kEven>($vA, $vB));"},
    {"vmuleuh", "$vD.set(MultiplyWidening<u16, u32, Elements::kEven>($vA, $vB));"},
    {"vmulesb", "$vD.set(MultiplyWidening<s8, s16, Elements::kEven>($vA, $vB));"},
    {"vmulesh", "$vD.set(MultiplyWidening<s16, s32, Elements::kEven>($vA, $vB));"},
    {"vmuloub", "$vD.set(MultiplyWidening<u8, u16, Elements::kOdd>($vA, $vB));"},
    {"vmulouh", "$vD.set(MultiplyWidening<u16, u32, Elements::kOdd>($vA, $vB));"},
    {"vmulosb", "$vD.set(MultiplyWidening<s8, s16, Elements::kOdd>($vA, $vB));"},
    {"vmulosh", "$vD.set(MultiplyWidening<s16, s32, Elements::kOdd>($vA, $vB));"},
    {"vmladduhm",
     "$vD.set(simde_mm_add_epi16(simde_mm_mullo_epi16($vA.si(), $vB.si()), $vC.si()));"},
    {"vmsumubm", "$vD.set(MultiplySum<u8, u8>($vA, $vB, $vC));"},
    {"vmsummbm", "$vD.set(MultiplySum<s8, u8>($vA, $vB, $vC));"},
    {"vmsumuhm", "$vD.set(MultiplySum<u16, u16>($vA, $vB, $vC));"},
    {"vmsumshm", "$vD.set(MultiplySum<s16, s16>($vA, $vB, $vC));"},

    {"vcmpequb", "$vD.set(simde_mm_cmpeq_epi8($vA.si(), $vB.si()));"},
    {"vcmpequh", "$vD.set(simde_mm_cmpeq_epi16($vA.si(), $vB.si()));"},
    {"vcmpequw", "$vD.set(simde_mm_cmpeq_epi32($vA.si(), $vB.si()));"},
    {"vcmpgtsb", "$vD.set(simde_mm_cmpgt_epi8($vA.si(), $vB.si()));"},
    {"vcmpgtsh", "$vD.set(simde_mm_cmpgt_epi16($vA.si(), $vB.si()));"},
    {"vcmpgtsw", "$vD.set(simde_mm_cmpgt_epi32($vA.si(), $vB.si()));"},
    {"vcmpgtub", "$vD.set(MapLanes<u8>($vA, $vB, [](s64 a, s64 b) { return -(a > b); }));"},
    {"vcmpgtuh", "$vD.set(simde_mm_cmpgt_epu16($vA.si(), $vB.si()));"},
    {"vcmpgtuw", "$vD.set(MapLanes<u32>($vA, $vB, [](s64 a, s64 b) { return -(a > b); }));"},

    {"vslb",
     "$vD.set(simde_mm_sllv_epi8($vA.si(), simde_mm_and_si128($vB.si(), simde_mm_set1_epi8(7))));"},
    {"vslh",
     "$vD.set(simde_mm_sllv_epi16($vA.si(), simde_mm_and_si128($vB.si(), "
     "simde_mm_set1_epi16(15))));"},
    {"vslw",
     "$vD.set(simde_mm_sllv_epi32($vA.si(), simde_mm_and_si128($vB.si(), "
     "simde_mm_set1_epi32(31))));"},
    {"vsrb", "$vD.set(ShiftLanesRight<u8>($vA, $vB));"},
    {"vsrh", "$vD.set(ShiftLanesRight<u16>($vA, $vB));"},
    {"vsrw", "$vD.set(ShiftLanesRight<u32>($vA, $vB));"},
    {"vsrab", "$vD.set(ShiftLanesRight<s8>($vA, $vB));"},
    {"vsrah", "$vD.set(ShiftLanesRight<s16>($vA, $vB));"},
    {"vsraw", "$vD.set(ShiftLanesRight<s32>($vA, $vB));"},
    {"vrlb", "$vD.set(RotateLanes<u8>($vA, $vB));"},
    {"vrlh", "$vD.set(RotateLanes<u16>($vA, $vB));"},
    {"vrlw", "$vD.set(RotateLanes<u32>($vA, $vB));"},

    {"vpkshss", "$vD.set(simde_mm_packs_epi16($vB.si(), $vA.si()));"},
    {"vpkswss", "$vD.set(simde_mm_packs_epi32($vB.si(), $vA.si()));"},
    {"vpkshus", "$vD.set(simde_mm_packus_epi16($vB.si(), $vA.si()));"},
    {"vpkswus", "$vD.set(simde_mm_packus_epi32($vB.si(), $vA.si()));"},
    {"vpkuhum", "$vD.set(PackLanes<u16, u8, false>($vA, $vB));"},
    {"vpkuwum", "$vD.set(PackLanes<u32, u16, false>($vA, $vB));"},
    {"vpkuhus", "$vD.set(PackLanes<u16, u8, true>($vA, $vB));"},
    {"vpkuwus", "$vD.set(PackLanes<u32, u16, true>($vA, $vB));"},
    {"vupkhsb", "$vD.set(simde_mm_cvtepi8_epi16(simde_mm_srli_si128($vB.si(), 8)));"},
    {"vupkhsh", "$vD.set(simde_mm_cvtepi16_epi32(simde_mm_srli_si128($vB.si(), 8)));"},
    {"vupklsb", "$vD.set(simde_mm_cvtepi8_epi16($vB.si()));"},
    {"vupklsh", "$vD.set(simde_mm_cvtepi16_epi32($vB.si()));"},
    {"vupkhpx", "$vD.set(UnpackPixels($vB, 4));"},
    {"vupklpx", "$vD.set(UnpackPixels($vB, 0));"},
    {"vupkd3d128", UnpackDirect3D},
};

}  // namespace

// The fields are named so that the flush mode can be left at its default; the floating-point group
// sets it explicitly. Record serves the whole group, but its texts make sense only for the
// compares, whose lanes are masks.
const FormGroup kVectorIntegerForms{.forms = kForms, .record = Record};

}  // namespace recompiler
