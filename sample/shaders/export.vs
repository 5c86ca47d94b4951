// Draws nothing: vertex n stores c[4 + n] as element n of the stream c0.
maxas r1._, r0.xx
mov r1, c[4+a0]
alloc position
mov oPos, {2, 2, 2, 1}
alloc export = 1
mad eA, r0.x, {0, 1, 0, 0}, c0
mov eM0, r1
