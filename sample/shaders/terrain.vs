// Raises a patch of the grid by the heights in tf16.
#include "light.inc"

vfetch_full r1.xy, r0.x, vc95, DataFormat=FMT_16_16, NumFormat=integer, Stride=1
add r1.xy, r1, PATCH_CORNER
mad r2.xy, r1, TERRAIN_UV, TERRAIN_UV.zw
tfetch2D r1.__x1, r2.xy, tf16, UseComputedLOD=false
mad r1.xyz, r1.xzy, TERRAIN_SCALE, TERRAIN_OFFSET
ROWS4(r3, r1, TERRAIN_CLIP_X, TERRAIN_CLIP_Y, TERRAIN_CLIP_Z, TERRAIN_CLIP_W)
alloc position
mov oPos, r3

mul r2.zw, r1.xxxz, {0.14}
SHADOW_PLACE(r4, r1)
mov r4.w, r3.w
alloc interpolators
mov o0, r2
mov o1, r4
