// Builds five levels in one dispatch, each group from a block of 16 x 16 pixels. The includer
// defines the type `Texel`, `Reduce` of four texels and `Store` of one into a level.

shared Texel g_reduced[kGroupSize][kGroupSize];

// Takes the thread's 2 x 2 pixels of the first level, by corner.
void BuildPyramid(Texel quad[4]) {
  ivec2 thread = ivec2(gl_GlobalInvocationID.xy);
  ivec2 p = ivec2(gl_LocalInvocationID.xy);
  for (int i = 0; i < 4; ++i) Store(0, thread * 2 + Corner(i), quad[i]);
  g_reduced[p.x][p.y] = Reduce(quad[0], quad[1], quad[2], quad[3]);
  Store(1, thread, g_reduced[p.x][p.y]);

  for (int level = 2, apart = 1; level < 5; ++level, apart *= 2) {
    barrier();
    if (p % (2 * apart) == ivec2(0)) {
      ivec2 q = p + apart;
      g_reduced[p.x][p.y] = Reduce(g_reduced[p.x][p.y], g_reduced[q.x][p.y], g_reduced[p.x][q.y],
                                   g_reduced[q.x][q.y]);
      Store(level, thread / (2 * apart), g_reduced[p.x][p.y]);
    }
  }
}
