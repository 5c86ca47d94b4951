// Operation codes of the guest shader microcode and what is known about each of them.
#pragma once

#include <array>
#include <cstdint>

namespace qor::graphics::ucode {

// The values run from 0 to 15 in this order, and `IsExec` compares ranges of them, so an entry
// must not be moved or inserted.
enum class CfOpcode : uint32_t {
  kNop,
  kExec,
  kExecEnd,
  kCondExec,
  kCondExecEnd,
  kCondExecPred,
  kCondExecPredEnd,
  kLoopStart,
  kLoopEnd,
  kCondCall,
  kReturn,
  kCondJmp,
  kAlloc,
  kCondExecClean,
  kCondExecCleanEnd,
  kVsFetchDone,
};

// Whether the instruction names a clause of ALU and fetch instructions.
constexpr bool IsExec(CfOpcode opcode) {
  // The range covers values 1 to 6. The two clean forms, 13 and 14, come after the alloc and are
  // therefore named one by one.
  return (opcode >= CfOpcode::kExec && opcode <= CfOpcode::kCondExecPredEnd) ||
         opcode == CfOpcode::kCondExecClean || opcode == CfOpcode::kCondExecCleanEnd;
}

// Whether the shader ends once the instruction's clause has run.
constexpr bool EndsShader(CfOpcode opcode) {
  // The conditional forms end the shader only if their clause runs. The memory export propagation
  // therefore counts pending data both at the end and at the next instruction.
  return opcode == CfOpcode::kExecEnd || opcode == CfOpcode::kCondExecEnd ||
         opcode == CfOpcode::kCondExecPredEnd || opcode == CfOpcode::kCondExecCleanEnd;
}

// What an alloc instruction announces exports for. For pending memory export data the type makes
// no difference: any alloc stops its propagation.
enum class AllocType : uint32_t {
  kNone,
  kPosition,
  kInterpolatorsOrColors,  // Interpolators in a vertex shader, colours in a pixel shader.
  kMemory,
};

// The numbers mean different things in each stage: 0 is an interpolator in a vertex shader and a
// colour in a pixel shader, so the shader type must be known first. Ranges are named by their
// ends, and interpolator 5 is simply 5.
enum class ExportRegister : uint32_t {
  kVSInterpolator0 = 0,
  kVSInterpolator15 = 15,
  kPSColor0 = 0,
  kPSColor3 = 3,
  kExportAddress = 32,
  // Data register eMi is 33 + i, so eM2 is 35. The five of them fit the 8-bit masks that the
  // shader analysis keeps.
  kExportData0 = 33,
  kExportData4 = 37,
  kPSDepth = 61,
  kVSPosition = 62,
  kVSPointSizeEdgeKill = 63,
};

// The values are written out because the numbering has gaps, at 2 to 15 and at 20 to 23.
enum class FetchOp : uint32_t {
  kVertexFetch = 0,
  kTextureFetch = 1,
  kGetBorderColorFraction = 16,
  kGetComputedLod = 17,
  kGetGradients = 18,
  kGetWeights = 19,
  kSetLod = 24,
  kSetGradientH = 25,
  kSetGradientV = 26,
};

// The implicit values, 0 to 29, are the indexes into `kAluVectorOpcodeInfos`, so the two orders
// must stay the same.
enum class VectorOpcode : uint32_t {
  kAdd,
  kMul,
  kMax,
  kMin,
  kSeq,
  kSgt,
  kSge,
  kSne,
  kFrc,
  kTrunc,
  kFloor,
  kMad,
  kCndEq,
  kCndGe,
  kCndGt,
  kDp4,
  kDp3,
  kDp2Add,
  kCube,
  kMax4,
  kSetpEqPush,
  kSetpNePush,
  kSetpGtPush,
  kSetpGePush,
  kKillEq,
  kKillGt,
  kKillGe,
  kKillNe,
  kDst,
  kMaxA,
};

// The values index `kAluScalarOpcodeInfos`. Value 41 has no name here, but the table needs an
// entry for it to keep the later ones in place.
enum class ScalarOpcode : uint32_t {
  kAdds,
  kAddsPrev,
  kMuls,
  kMulsPrev,
  kMulsPrev2,
  kMaxs,
  kMins,
  kSeqs,
  kSgts,
  kSges,
  kSnes,
  kFrcs,
  kTruncs,
  kFloors,
  kExp,
  kLogc,
  kLog,
  kRcpc,
  kRcpf,
  kRcp,
  kRsqc,
  kRsqf,
  kRsq,
  kMaxAs,
  kMaxAsf,
  kSubs,
  kSubsPrev,
  kSetpEq,
  kSetpNe,
  kSetpGt,
  kSetpGe,
  kSetpInv,
  kSetpPop,
  kSetpClr,
  kSetpRstr,
  kKillsEq,
  kKillsGt,
  kKillsGe,
  kKillsNe,
  kKillsOne,
  kSqrt,
  // These three take two values each: the lowest bit belongs to the register operand's index.
  kMulsc0 = 42,
  // Both values of such a pair are one operation, so the table repeats its entry: 42 and 43 are
  // both "mulsc" with two operands.
  kMulsc1,
  kAddsc0,
  kAddsc1,
  kSubsc0,
  kSubsc1,
  kSin,
  kCos,
  kRetainPrev,
};

// What an ALU operation does besides producing its result.
enum OpcodeInfoFlags : uint32_t {
  // Separate bits, so that one operation can combine several effects.
  kChangesAddressRegister = 1,
  kChangesPredicate = 2,
  kKills = 4,
};

struct VectorOpcodeInfo {
  const char* name;
  std::array<uint32_t, 3> source_components = {};  // Read from each source; x = 1 ... w = 8.
  uint32_t flags = 0;

  constexpr uint32_t operand_count() const {
    // Takes the last source with a non-empty mask, so sources must be filled from the first
    // without a gap. "mad" gives 3, "frc" 1, and an unnamed opcode 0.
    return source_components[2] ? 3 : source_components[1] ? 2 : source_components[0] ? 1 : 0;
  }
};

// Values and operands are counted apart: "adds" has one operand that supplies two values, while
// "mulsc" has two operands.
struct ScalarOpcodeInfo {
  const char* name;
  uint32_t operand_count = 0;
  bool two_components = false;  // The single operand supplies two values.
  uint32_t flags = 0;
};

// Position is opcode, and the placeholders at the end give values 30 and 31 an entry too. The
// masks record partial reads: "dp2add" takes x and y of two sources and only x of the third, and
// "dst" takes y and z of the first and y and w of the second.
inline constexpr std::array<VectorOpcodeInfo, 32> kAluVectorOpcodeInfos{{
    {"add", {0b1111, 0b1111}},
    {"mul", {0b1111, 0b1111}},
    {"max", {0b1111, 0b1111}},
    {"min", {0b1111, 0b1111}},
    {"seq", {0b1111, 0b1111}},
    {"sgt", {0b1111, 0b1111}},
    {"sge", {0b1111, 0b1111}},
    {"sne", {0b1111, 0b1111}},
    {"frc", {0b1111}},
    {"trunc", {0b1111}},
    {"floor", {0b1111}},
    {"mad", {0b1111, 0b1111, 0b1111}},
    {"cndeq", {0b1111, 0b1111, 0b1111}},
    {"cndge", {0b1111, 0b1111, 0b1111}},
    {"cndgt", {0b1111, 0b1111, 0b1111}},
    {"dp4", {0b1111, 0b1111}},
    {"dp3", {0b0111, 0b0111}},
    {"dp2add", {0b0011, 0b0011, 0b0001}},
    {"cube", {0b1111, 0b1111}},
    {"max4", {0b1111}},
    {"setp_eq_push", {0b1001, 0b1001}, kChangesPredicate},
    {"setp_ne_push", {0b1001, 0b1001}, kChangesPredicate},
    {"setp_gt_push", {0b1001, 0b1001}, kChangesPredicate},
    {"setp_ge_push", {0b1001, 0b1001}, kChangesPredicate},
    {"kill_eq", {0b1111, 0b1111}, kKills},
    {"kill_gt", {0b1111, 0b1111}, kKills},
    {"kill_ge", {0b1111, 0b1111}, kKills},
    {"kill_ne", {0b1111, 0b1111}, kKills},
    {"dst", {0b0110, 0b1010}},
    {"maxa", {0b1111, 0b1111}, kChangesAddressRegister},
    {"opcode_30"},
    {"opcode_31"},
}};

// Covers values 0 to 63 by position, with placeholders for the unnamed ones. The third field has
// to be spelled out wherever flags follow it.
inline constexpr std::array<ScalarOpcodeInfo, 64> kAluScalarOpcodeInfos{{
    {"adds", 1, true},
    {"adds_prev", 1},
    {"muls", 1, true},
    {"muls_prev", 1},
    {"muls_prev2", 1, true},
    {"maxs", 1, true},
    {"mins", 1, true},
    {"seqs", 1},
    {"sgts", 1},
    {"sges", 1},
    {"snes", 1},
    {"frcs", 1},
    {"truncs", 1},
    {"floors", 1},
    {"exp", 1},
    {"logc", 1},
    {"log", 1},
    {"rcpc", 1},
    {"rcpf", 1},
    {"rcp", 1},
    {"rsqc", 1},
    {"rsqf", 1},
    {"rsq", 1},
    {"maxas", 1, true, kChangesAddressRegister},
    {"maxasf", 1, true, kChangesAddressRegister},
    {"subs", 1, true},
    {"subs_prev", 1},
    {"setp_eq", 1, false, kChangesPredicate},
    {"setp_ne", 1, false, kChangesPredicate},
    {"setp_gt", 1, false, kChangesPredicate},
    {"setp_ge", 1, false, kChangesPredicate},
    {"setp_inv", 1, false, kChangesPredicate},
    {"setp_pop", 1, false, kChangesPredicate},
    {"setp_clr", 0, false, kChangesPredicate},
    {"setp_rstr", 1, false, kChangesPredicate},
    {"kills_eq", 1, false, kKills},
    {"kills_gt", 1, false, kKills},
    {"kills_ge", 1, false, kKills},
    {"kills_ne", 1, false, kKills},
    {"kills_one", 1, false, kKills},
    {"sqrt", 1},
    {"opcode_41"},
    {"mulsc", 2},
    {"mulsc", 2},
    {"addsc", 2},
    {"addsc", 2},
    {"subsc", 2},
    {"subsc", 2},
    {"sin", 1},
    {"cos", 1},
    {"retain_prev"},
    {"opcode_51"},
    {"opcode_52"},
    {"opcode_53"},
    {"opcode_54"},
    {"opcode_55"},
    {"opcode_56"},
    {"opcode_57"},
    {"opcode_58"},
    {"opcode_59"},
    {"opcode_60"},
    {"opcode_61"},
    {"opcode_62"},
    {"opcode_63"},
}};

// The value must be below 32. The reference points into the constant table and stays valid for the
// whole run.
constexpr const VectorOpcodeInfo& GetOpcodeInfo(VectorOpcode opcode) {
  return kAluVectorOpcodeInfos[static_cast<uint32_t>(opcode)];
}

// The scalar counterpart, for values below 64.
constexpr const ScalarOpcodeInfo& GetOpcodeInfo(ScalarOpcode opcode) {
  return kAluScalarOpcodeInfos[static_cast<uint32_t>(opcode)];
}

}  // namespace qor::graphics::ucode
