// Vertices that are only x and y in clip space, in the colour c1.
vfetch_full r1.xy01, r0.x, vc95, DataFormat=FMT_32_32_FLOAT, Stride=2
alloc position
mov oPos, r1
alloc interpolators
mov o0, c1
