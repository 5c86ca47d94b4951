// The Milky Way, the stars and the moon. `pixel` is the angle that a pixel covers.

float Hash1(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}

vec3 Hash3(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973));
  p += dot(p, p.yzx + 33.33);
  return fract((p + p.yzx) * p.zxy);
}

float ValueNoise(vec3 p) {
  vec3 cell = floor(p);
  vec3 t = smoothstep(0.0, 1.0, p - cell);
  float sum = 0.0;
  for (int i = 0; i < 8; ++i) {
    vec3 corner = vec3(i & 1, i >> 1 & 1, i >> 2);
    vec3 weights = mix(1.0 - t, t, corner);
    sum += weights.x * weights.y * weights.z * Hash1(cell + corner);
  }
  return sum;
}

float Fbm(vec3 p) {
  float sum = 0.0, amplitude = 0.5;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * ValueNoise(p);
    amplitude *= 0.5;
    p = p * 2.03 + 17.1;
  }
  return sum;
}

float Bell(float x, float sigma) { return exp(-x * x / (2.0 * sigma * sigma)); }

vec3 MilkyWay(vec3 direction, float latitude, float band) {
  float patches = Fbm(5.0 * direction + 3.0);
  float lanes = smoothstep(0.42, 0.62, Fbm(11.0 * direction + 41.0)) * Bell(latitude, 0.05);
  return vec3(0.85, 0.88, 1.0) * band * (0.35 + 0.9 * patches) * (1.0 - 0.75 * lanes) * 0.0045;
}

// Where a direction meets a cube around the eye.
struct CubePoint {
  float face;  // +x, -x, +y, -y, +z, -z.
  vec2 place;  // From -1 to 1.
  float major;
};

CubePoint OnCube(vec3 d) {
  float major = Largest(abs(d));
  if (abs(d.x) == major) return CubePoint(d.x > 0.0 ? 0.0 : 1.0, d.yz / major, major);
  if (abs(d.y) == major) return CubePoint(d.y > 0.0 ? 2.0 : 3.0, d.xz / major, major);
  return CubePoint(d.z > 0.0 ? 4.0 : 5.0, d.xy / major, major);
}

vec3 StarTint(float t) {
  if (t < 0.15) return vec3(1.0, 0.80, 0.62);
  if (t < 0.35) return vec3(1.0, 0.93, 0.84);
  return t < 0.8 ? vec3(0.95, 0.97, 1.0) : vec3(0.78, 0.86, 1.0);
}

// One layer, with at most one star in each cell of the cube.
vec3 Stars(CubePoint point, float pixel, float cells, float chance, float brightest, float seed) {
  vec2 cell = floor(point.place * cells);
  vec3 lot = Hash3(vec3(cell, point.face * 7.0 + seed));
  if (lot.z > chance) return vec3(0.0);
  float angle = distance(point.place * cells, cell + 0.25 + 0.5 * lot.xy) / cells * point.major;
  float size = Hash1(vec3(cell * 1.7, point.face + seed * 3.1));
  float sigma = max(0.55 * pixel, 0.00035);
  // A star is spread over at least a pixel, and dimmed so that it keeps its light.
  float brightness = brightest * (pow(size, 6.0) + 0.06) * (min(1.0, 0.00045 / sigma) + 0.15);
  return StarTint(Hash1(vec3(cell * 3.3, point.face + seed * 5.7))) * brightness * Bell(angle, sigma);
}

vec3 WithMoon(vec3 color, vec3 direction, float pixel) {
  const vec3 kMoon = normalize(vec3(-0.55, 0.38, 0.74));
  const float kRadius = 0.0105;
  vec3 aside = direction - kMoon * dot(direction, kMoon);
  // An arc cosine is too coarse for so small an angle.
  float angle = atan(length(aside), dot(direction, kMoon));
  float disc = 1.0 - smoothstep(kRadius - 1.2 * pixel, kRadius + 0.6 * pixel, angle);
  if (disc > 0.0) {
    float rim = min(angle / kRadius, 1.0);
    float maria = smoothstep(0.35, 0.65, Fbm(aside / kRadius * 1.6 + 7.0));
    float surface = (0.78 + 0.22 * maria) * (1.0 - 0.28 * rim * rim);
    color = mix(color, vec3(0.62, 0.66, 0.72) * surface, disc);
  }
  return color + vec3(0.30, 0.38, 0.55) * (exp(-angle / 0.035) * 0.03 + exp(-angle / 0.18) * 0.008);
}

vec3 NightSky(vec3 direction, float pixel) {
  float latitude = dot(direction, normalize(vec3(0.35, 0.42, 0.84)));
  float band = Bell(latitude, 0.13);
  CubePoint point = OnCube(direction);
  vec3 color = MilkyWay(direction, latitude, band) + Stars(point, pixel, 34.0, 0.33, 0.85, 1.0) +
               Stars(point, pixel, 90.0, 0.22 + 0.25 * band, 0.16, 2.0) +
               Stars(point, pixel, 170.0, 0.10 + 0.35 * band, 0.06, 3.0);
  return WithMoon(color, direction, pixel);
}
