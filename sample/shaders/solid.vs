#include "mesh.inc"

FETCH_POSITION
vfetch_mini r2.xyz0, DataFormat=FMT_2_10_10_10, Signed=true, Offset=3
vfetch_mini r4.xyzw, DataFormat=FMT_8_8_8_8, Offset=4
vfetch_mini r5.xy00, DataFormat=FMT_16_16_FLOAT, Offset=5
PROJECT

// Shadows are looked up a little off the surface, which would otherwise shade itself.
mad r1, r2, {0.14}, r1
mov r6, r1
dp4 r6.x, r1, WORLD_X;  dp4 r6.y, r1, WORLD_Y;  dp4 r6.z, r1, WORLD_Z
dp3 r7.x, r2, WORLD_X;  dp3 r7.y, r2, WORLD_Y;  dp3 r7.z, r2, WORLD_Z
SHADOW_PLACE(r1, r6)
mov r1.w, r3.w

mul r4.xyz, r4, TINT
dp3_sat r7.w, r7, SUN
mul r7.w, r7.w, r4.w
mul r6, r7.w, {0.56, 0.48, 0.31}
mad r7, r7.y, {-0.04, 0, 0.05}, {0.64, 0.66, 0.7}
alloc interpolators
mov o0, r5
mov o1, r1
mul o2, r4, r7
mul o3, r4, r6
