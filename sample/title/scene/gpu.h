// What all of the drawing shares: the device, the frame's targets and the contents of scene.bin.
#pragma once

#include "sample/scene_pack/scene_pack.h"
#include "sample/title/d3d/d3d.h"

namespace sample {

struct Mesh {
  d3d::Buffer vertices;
  d3d::Buffer indexes;
  uint32_t index_count = 0;
  Sphere bounds;
};

// The first EDRAM tile of each of the frame's surfaces.
inline constexpr uint32_t kColorTile = 0, kDepthTile = 720, kGlowTile = 1440, kShadowTile = 1624;

struct Gpu {
  d3d::Device* device;
  d3d::Surface color;
  d3d::Surface depth;
  d3d::Texture front_buffer;

  const PackIndex* pack;
  d3d::Texture textures[static_cast<uint32_t>(TextureId::kCount)];
  Mesh meshes[static_cast<uint32_t>(MeshId::kCount)];
  Mesh scenery[kPatchCount];

  const d3d::Texture* texture(TextureId id) const { return &textures[static_cast<uint32_t>(id)]; }
  const Mesh& mesh(MeshId id) const { return meshes[static_cast<uint32_t>(id)]; }
};

extern Gpu gpu;

// Leaves `pack` null, and the textures and meshes empty, when scene.bin is missing or cut short.
void StartGpu();

void BindSurfaces(const d3d::Surface* color, const d3d::Surface* depth);
void BindMesh(const Mesh& mesh, uint32_t stride = sizeof(MeshVertex));
// Of target 0, and of depth and stencil.
void ClearColor(const Vec4& color, const d3d::Rect* rect = nullptr);
void ClearDepth(float depth);
// All of target 0, or of the source that `flags` names.
void ResolveInto(const d3d::Texture& texture, uint32_t flags = 0);

// With screen.vs. The pixel shader gets values that run from the first at the top left corner to
// the others at the top right and the bottom left.
void DrawScreen(microcode::Name pixel_shader, Vec3 top_left = {}, Vec3 top_right = {1, 0, 0},
                Vec3 bottom_left = {0, 1, 0});

// Resolves from the places by which the host's renderer knows the opaque scene's depth and the
// finished scene.
extern "C" decltype(d3d::Resolve) ResolveOpaqueDepth, ResolveScene;

}  // namespace sample
