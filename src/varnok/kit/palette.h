// The colours that recur in the front end, as ImGui packs them: 0xAABBGGRR.
#pragma once

#include <imgui.h>

namespace varnok::kit {

inline constexpr ImU32 kWhite = 0xffffffff;

// Paper, from the lightest to the darkest, and its edge.
inline constexpr ImU32 kPaperLight = 0xffe2f1f6;
inline constexpr ImU32 kPaper = 0xffd1e5ec;
inline constexpr ImU32 kPaperDark = 0xffc4dce4;
inline constexpr ImU32 kPaperEdge = 0xff8caeb9;

// Lettering on paper.
inline constexpr ImU32 kInk = 0xff1b2422;
inline constexpr ImU32 kInkBody = 0xff242a2b;
inline constexpr ImU32 kInkSoft = 0xff40545a;
inline constexpr ImU32 kInkFaint = 0xff50646b;
inline constexpr ImU32 kInkRed = 0xff2834b0;
inline constexpr ImU32 kStampRed = 0xf2303ece;

// Lettering on the dark backdrop.
inline constexpr ImU32 kCream = 0xffd3eaf1;
inline constexpr ImU32 kChalk = 0xffe6eff2;
inline constexpr ImU32 kLinen = 0xffaecfd9;
inline constexpr ImU32 kSand = 0xffa8c6cf;
inline constexpr ImU32 kGold = 0xff7ab7c9;
inline constexpr ImU32 kKhaki = 0xff689aa9;

// What is chosen or goes ahead.
inline constexpr ImU32 kGreen = 0xff328a5d;
inline constexpr ImU32 kGreenHovered = 0xff3c9a6a;
inline constexpr ImU32 kGreenShadow = 0xff1a5234;
inline constexpr ImU32 kGreenBright = 0xff4fb38f;

// The plate of a prompt.
inline constexpr ImU32 kPlate = 0xff121414;
inline constexpr ImU32 kPlateHovered = 0xff282e2e;

// The colour with an alpha from 0 to 255 in place of its own.
constexpr ImU32 WithAlpha(ImU32 colour, int alpha) {
  return (colour & ~IM_COL32_A_MASK) | static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT;
}

}  // namespace varnok::kit
