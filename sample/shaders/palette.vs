// Like plain.vs, but the colour is worked out: the sum of the constants from c32 that loop i0 walks
// over, doubled when b0 is set, and c[40 + the vertex's red] on top when its alpha is not 0.
vfetch_full r1.xyz1, r0.x, vc95, DataFormat=FMT_32_32_32_FLOAT, Stride=7
vfetch_mini r2.xyzw, DataFormat=FMT_32_32_32_32_FLOAT, Offset=3
alloc position
mov oPos, r1
mov r3, {0}
loop i0
  add r3, r3, c[32+aL]
endloop i0
cexec b0
  add r3, r3, r3
exec
  maxas r4._, r2.xx
  setp_ne r4._, r2.w
  (p0) add r3, r3, c[40+a0]
alloc interpolators
mov o0, r3
