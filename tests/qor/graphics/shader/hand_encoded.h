// A vertex shader whose words were worked out by hand, and its listing. It anchors both the
// readers of microcode and the assembler.
#pragma once

#include <cstdint>
#include <string_view>

namespace test {

inline constexpr uint32_t kHandEncodedWords[] = {
    0x000D2004, 0x00051200, 0xB0940000,  // exec; a jump whose fields straddle two words
    0x00030005, 0xA0067000, 0xD0140000,  // loop; cexec
    0x00230003, 0x00008400, 0xC2000000,  // endloop; alloc
    0x00012008, 0x00002200, 0x00000000,  // exece; cnop
    0x44101000, 0x00398A88, 0x00000005,  // vfetch_full
    0x0C102000, 0x7F193FC1, 0x7FFFFD00,  // vfetch_mini
    0x4E854203, 0x940100C0, 0x81810407,  // mul and rcp, with relative operands
    0xAC200400, 0x00000025, 0xE2000009,  // mulsc, whose register index lies in three places
    0x04385041, 0x1F0FCFE3, 0x02004100,  // tfetch2D
    0x1463C03E, 0x00000041, 0xA0030005,  // an export with both constants
};

inline constexpr std::string_view kHandEncodedListing =
    "/*    0.0 */       exec\n"
    "/*    4   */          vfetch_full r1.xyz1, r0.y, vf90, RoundIndex=true, "
    "DataFormat=FMT_32_32_32_FLOAT, Stride=5\n"
    "/*    5   */          serialize\n"
    "                      vfetch_mini r2.yx__, ExpAdjust=-1, Offset=-3, DataFormat=FMT_16_16, "
    "Signed=true, NumFormat=integer, PrefetchCount=2\n"
    "/*    0.1 */       cjmp !b37, L5\n"
    "/*    1.0 */       loop i3, L5\n"
    "                label L3\n"
    "/*    1.1 */       cexec !b5, Yield=true\n"
    "/*    6   */    (!p0) mul r3.x_z_, -r_abs[1].yyzw, c[4+aL]\n"
    "              + (!p0) rcp_sat r[2+aL].___w, c7.z\n"
    "/*    7   */          mulsc r4._y__, c9.w, r39.y\n"
    "/*    2.0 */  (p0) endloop i3, L3\n"
    "                label L5\n"
    "/*    2.1 */       alloc position\n"
    "/*    3.0 */       exece\n"
    "/*    8   */          tfetch2D r5.w0__, r2.yx, tf3, MagFilter=point, AnisoFilter=max4to1, "
    "LODBias=-4, OffsetY=-8\n"
    "/*    9   */          add oPos.x1_0, r3, c0\n"
    "              +       maxs oPos.__z_, r5.xy\n"
    "/*    3.1 */       cnop\n";

}  // namespace test
