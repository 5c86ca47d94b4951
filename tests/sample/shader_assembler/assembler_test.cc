/*
 * Holds the shader assembler to words encoded by hand, and then builds on that: short forms must
 * give the same words as long ones, and statements must survive a trip through the assembler and
 * the disassembler. Text that cannot be encoded must give an error that names the cause. The
 * hand-encoded words matter most, as they do not come from the assembler.
 */
#include "sample/shader_assembler/assembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/qor/graphics/shader/analyzed_shader.h"
#include "tests/qor/graphics/shader/hand_encoded.h"

namespace sample {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

TEST(ShaderAssembler, AssemblesAListingIntoTheWordsEncodedByHand) {
  EXPECT_THAT(AssembleShader(test::kHandEncodedListing), ElementsAreArray(test::kHandEncodedWords));
}

// A short form leaves out what the assembler fills in: the unwritten components of a mask, the
// repeated last letter of a swizzle, the exec clauses and the closing exece. Vertex constants
// count down from 95, so vc4 is vf91. A clause takes six instructions, so the seventh nop opens a
// second one under the same condition, and only that one may end the program.
TEST(ShaderAssembler, ShorthandsMeanTheSameAsTheirLongForms) {
  const std::pair<const char*, const char*> kCases[] = {
      {"mov r1.xz, c2.y", "exece; max r1.x_z_, c2.yyyy, c2.yyyy; cnop"},
      {"movs oDepth.x, r1.zw", "maxs oDepth.x___, r1.zz"},
      {"vfetch_full r1.xy, r0, vc4", "vfetch_full r1.xy__, r0.x, vf91"},
      {"loop i0; loop i1; nop; endloop i1; endloop i0",
       "loop i0, e; a: loop i1, d; b: exec; nop; endloop i1, b; d: endloop i0, a; e: exece"},
      {"cexece b1; nop; nop; nop; nop; nop; nop; nop",
       "cexec b1; nop; nop; nop; nop; nop; nop; cexece b1; nop; exece"},
      {"nop /* a;\n b */ // c; d", "nop"},
  };
  for (const auto& [brief, full] : kCases)
    EXPECT_EQ(AssembleShader(brief), AssembleShader(full)) << brief;
}

// The label put before each statement gives the jumps, calls and loops a target. The listing holds
// more than the statement, so it is searched and not compared whole.
TEST(ShaderAssembler, EveryStatementComesBackInTheListing) {
  for (const std::string_view statement : {
           "mad_sat o15, -c_abs[255].wzyx, r63, c_abs[1+a0]",
           "subsc eM4.x___, -c_abs[3+aL].y, -r_abs[62].w",
           "setp_clr r0._",
           "(!p0) nop",
           "(p0) exece    // PredicateClean=false\n/*    1   */          setp_gt r0._, r1.x",
           "exec Yield=true",
           "alloc export = 2",
           "loop i31, L0, Repeat=true",
           "ccall b255, L0",
           "(!p0) call L0",
           "jmp L0",
           "ret",
           "(p0) vfetch_full r[1+aL], r[2+aL].w, vf0, DataFormat=5",
           "tfetch3D r1, r0.zyx, tf31, FetchValidOnly=false, UnnormalizedTextureCoords=true, "
           "MinFilter=linear, MipFilter=basemap, VolMagFilter=point, VolMinFilter=linear, "
           "UseComputedLOD=false, UseRegisterLOD=true, UseRegisterGradients=true, LODBias=0.0625, "
           "OffsetX=7.5, OffsetZ=-0.5",
           "getCompTexLODCube r1.x___, r0.xyz, tf0\n",
           "getGradients r1, r0.xy, tf0\n",
           "setTexLOD r2.w\n",
           "setGradientV r2.xyz\n",
       }) {
    // A plain exec does not end the program, so a ret follows it. The space in the prefix keeps
    // exece out.
    const std::string tail = statement.starts_with("exec ") ? "\nret" : "";
    EXPECT_THAT(test::AnalyzedShader("L0: " + std::string(statement) + tail).ucode_disassembly(),
                HasSubstr(std::string(statement)));
  }
}

// Some limits belong to a whole instruction and not to one operand: c_abs[1] beside c2 is refused,
// while two absolute constants together pass in the case above.
TEST(ShaderAssembler, RefusesWhatTheWordsCannotHold) {
  const std::pair<const char*, const char*> kCases[] = {
      {"nop\nfrob r0", "line 2: frob: unknown mnemonic"},
      {"add r0, r1", "an operand is missing"},
      {"frc r0, r1, r2", "too many operands"},
      {"add r64, r1, r2", "unknown destination"},
      {"add r0.yx, r1, r2", "from x to w"},
      {"add r0, c_abs[1], c2", "absolute values"},
      {"add r0, c[1+a0], c[2+aL]", "a0 and aL"},
      {"mad r0, c0, c[1+a0], c2", "second and third"},
      {"mad r0, r1, r2, r3; + rcp r1.x, r4.w", "third vector operand"},
      {"mov o0.x, r1; + movs r1.x, r1.x", "one register"},
      {"mov o0.x0, r1", "all four"},
      {"+ rcp r0.x, r1.x", "follows no vector operation"},
      {"tfetch2D r0, r0, tf0, OffsetX=0.25", "steps of 0.5"},
      {"tfetch2D r0, r0, tf0, Filter=point", "unknown option Filter"},
      {"jmp nowhere", "unknown label nowhere"},
      {"loop i0", "has no endloop"},
  };
  for (const auto& [text, message] : kCases) {
    const ShaderAssembly assembly = TryAssembleShader(text);
    EXPECT_THAT(assembly.error, HasSubstr(message)) << text;
    // An error leaves no words at all, even where the lines before it were good, as with the nop
    // before frob.
    EXPECT_TRUE(assembly.words.empty());
  }
}

TEST(ShaderAssembler, GuestBytesAreBigEndian) {
  EXPECT_THAT(ToGuestBytes(std::array{0x01020304u}), ElementsAre(1, 2, 3, 4));
}

}  // namespace
}  // namespace sample
