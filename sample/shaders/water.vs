// Points of the world at the sea's surface.
#include "constants.inc"

vfetch_full r1.x0y1, r0.x, vc95, DataFormat=FMT_32_32_FLOAT, Stride=2
alloc position
ROWS4(oPos, r1, CLIP_X, CLIP_Y, CLIP_Z, CLIP_W)
mad r2.xy, r1.xz, {1 / 512.f}, {0.5 + 0.5 / 1024}
alloc interpolators
mov o0, r1
mov o1.xy00, r2
