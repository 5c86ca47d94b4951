// A tessellated quad patch from the corner c0.xy with the size c0.zw, in the colour c1.
mad r1.xy, r0.yz, c0.zw, c0
alloc position
mov oPos.xy01, r1
alloc interpolators
mov o0, c1
