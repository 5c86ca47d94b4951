// The canvas's vertices: a position in pixels, a texture's coordinates and a colour.
#include "constants.inc"

vfetch_full r1.xy01, r0.x, vc95, DataFormat=FMT_32_32_FLOAT, Stride=5
vfetch_mini r2.xy00, DataFormat=FMT_32_32_FLOAT, Offset=2
vfetch_mini r3.wzyx, DataFormat=FMT_8_8_8_8, Offset=4
dp4 r4.x, r1, CLIP_X
dp4 r4.y, r1, CLIP_Y
alloc position
mov oPos.xy01, r4
alloc interpolators
mov o0, r2
mov o1, r3
