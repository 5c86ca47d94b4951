// The format of scene.bin, which bake_scene writes and the title reads into physical memory as it
// is: a PackIndex of big-endian words, and the data that this points to by offsets in the file.
// Freestanding.
#pragma once

#include "sample/maths/maths.h"

namespace sample {

inline constexpr uint32_t kPackMagic = 0x53434E31;  // "SCN1"

enum class TextureId {
  kHeights,  // From kLowestGround to kHighestGround.
  kGround,   // Alpha is the sunlight that arrives.
  kGrain,    // Red for grass, green for earth and stone, blue for what is built.
  kClouds,
  kWaves,  // Signed slopes.
  kMinimap,
  kFont,
  kCrosshair,
  kHalo,
  kPrompts,  // Words of alpha, red, green and blue; see PaintPrompts.
  kIcons,    // The same words; see PaintIcons.
  // For the test scenes.
  kLattice,  // Opaque bars with holes between them.
  kCube,     // A colour for each face.
  kVolume,   // A colour for each slice.
  kLevels,   // A colour for each mip.
  kCount
};

// The scenery is cut along a grid, so that most of it need not be drawn.
inline constexpr uint32_t kPatchesAcross = 8;
inline constexpr uint32_t kPatchCount = kPatchesAcross * kPatchesAcross;
inline constexpr uint32_t kMapTexels = 1024;
inline constexpr uint32_t kPatchTexels = kMapTexels / kPatchesAcross;

enum class MeshId {
  kPatchGrid,  // Of 16-bit pairs of texel numbers, as strips; all others are lists of MeshVertex.
  kVehicle,
  kVehicleGun,
  kPlane,
  kPropeller,
  kBoat,
  kSoldier,
  kWeapon,
  kCount
};

struct MeshVertex {
  Vec3 position;
  uint32_t normal;  // See PackNormal.
  uint32_t color;   // Red in the lowest byte; alpha is the sunlight that the hills let through.
  uint32_t uv;      // Two halves.
};

constexpr uint32_t PackNormal(Vec3 normal) {
  const auto field = [](float value) { return static_cast<uint32_t>(Floor(511 * value)) & 1023; };
  return field(normal.x) | field(normal.y) << 10 | field(normal.z) << 20;
}

struct Sphere {
  Vec3 centre;
  float radius = 0;
};

struct PackedMesh {
  uint32_t vertex_offset;
  uint32_t vertex_bytes;
  uint32_t index_offset;
  uint32_t index_count;
  uint32_t index_bytes;  // Of one.
  Sphere bounds;
};

struct PackedPatch {
  Sphere ground;       // Of no size where deep water hides it.
  PackedMesh scenery;  // In the world's space.
};

// The font's picture is a grid of square cells from the blank on. The last is filled.
inline constexpr uint32_t kFontColumns = 16;
inline constexpr uint32_t kFontRows = 8;
inline constexpr uint32_t kGlyphCount = 96;
// In shares of a cell: the line's height, and where the pen and the line's top are.
inline constexpr float kFontLineHeight = 0.75f;
inline constexpr float kFontMargin = 0.125f;

inline constexpr float kPoleHeight = 8;
inline constexpr Vec3 kGunPivot{0, 2.15f, 1.2f};
inline constexpr Vec3 kPropellerHub{0, 1.5f, -3.35f};
inline constexpr Vec3 kMuzzle{0, 0.02f, -0.72f};

inline constexpr uint32_t kLampCount = 6;

struct PackIndex {
  uint32_t magic;
  uint32_t file_size;
  // Fetch constants whose addresses are offsets.
  uint32_t textures[static_cast<uint32_t>(TextureId::kCount)][6];
  PackedMesh meshes[static_cast<uint32_t>(MeshId::kCount)];
  PackedPatch patches[kPatchCount];
  Sphere lamps[kLampCount];
  float glyph_advances[kGlyphCount];  // In shares of a cell.
};

}  // namespace sample
