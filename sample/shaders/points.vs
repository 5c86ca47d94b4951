// Like plain.vs, with the colour's alpha as the point's size.
vfetch_full r1.xyz1, r0.x, vc95, DataFormat=FMT_32_32_32_FLOAT, Stride=7
vfetch_mini r2.xyzw, DataFormat=FMT_32_32_32_32_FLOAT, Offset=3
alloc position
mov oPos, r1
mov oPts.x, r2.w
alloc interpolators
mov o0, r2
