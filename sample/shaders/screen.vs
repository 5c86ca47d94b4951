// A rectangle list at the far plane: x and y in clip space, and three values for the pixel shader.
vfetch_full r1.xy11, r0.x, vc95, DataFormat=FMT_32_32_FLOAT, Stride=5
vfetch_mini r2.xyz1, DataFormat=FMT_32_32_32_FLOAT, Offset=2
alloc position
mov oPos, r1
alloc interpolators
mov o0, r2
