/*
 * Draws the ground as patches of one shared grid, the sky as a rectangle over the whole screen,
 * and the sea as a flat fan around the eye. Each function sets its own shaders, constants and
 * textures, but DrawTerrain uses the depth, culling and blending state that it finds. The sky and
 * the water leave theirs set for whatever is drawn next. Larger depths are nearer, hence the tests
 * for greater or equal.
 */
#include "sample/title/scene/landscape.h"

#include "sample/title/scene/constants.h"

namespace sample {

void DrawTerrain(const View& view) {
  // The half share in kMapping puts grid point 0 on the middle of the first texel, not on its
  // edge.
  constexpr float kMetres = kMapSize / kMapTexels, kShare = 1.0f / kMapTexels;
  // From texels and heights to the world, and from texels to the maps' coordinates.
  constexpr Vec4 kMapping[] = {{kMetres, kHighestGround - kLowestGround, kMetres, 0},
                               {-kMapSize / 2, kLowestGround, -kMapSize / 2, 0},
                               {kShare, kShare, kShare / 2, kShare / 2}};
  d3d::Device* device = gpu.device;
  const Mesh& grid = gpu.mesh(MeshId::kPatchGrid);
  SetShaders(device, microcode::kTerrainVs, microcode::kTerrainPs);
  SetConstants(VertexConstant::kTerrainClip, view.to_clip.rows, 4);
  SetConstants(VertexConstant::kTerrainMapping, kMapping, 3);
  SetTexture(device, 0, gpu.texture(TextureId::kGround));
  SetTexture(device, kHeightSampler, gpu.texture(TextureId::kHeights));
  // A grid vertex is a single 32-bit word, not a MeshVertex, so the default stride would be wrong.
  BindMesh(grid, sizeof(uint32_t));
  // A reset index ends one strip and starts the next, so a patch takes one draw. It is turned off
  // below so that later meshes can use that index as a vertex.
  SetPrimitiveReset(device, true);
  for (uint32_t patch = 0; patch < kPatchCount; ++patch) {
    if (!view.Sees(gpu.pack->patches[patch].ground)) continue;
    // Patches are numbered row by row: if 8 lay across, patch 10 would be in column 2 of row 1.
    const float column = patch % kPatchesAcross, row = patch / kPatchesAcross;
    SetConstant(VertexConstant::kPatchCorner, {column * kPatchTexels, row * kPatchTexels});
    DrawIndexedVertices(device, xenos::PrimitiveType::kTriangleStrip, 0, 0, grid.index_count);
  }
  SetPrimitiveReset(device, false);
}

void DrawSky(const Camera& camera) {
  // Half the height and width of the view at distance 1. The rays through three corners, turned
  // into the world, give each pixel its direction by interpolation.
  const float up = Tan(camera.field_of_view / 2), right = up * camera.aspect;
  SetDepthState(gpu.device, {xenos::CompareFunction::kGreaterEqual});
  SetTexture(gpu.device, 0, gpu.texture(TextureId::kClouds));
  DrawScreen(microcode::kSkyPs, camera.pose.Turn({-right, up, -1}),
             camera.pose.Turn({right, up, -1}), camera.pose.Turn({-right, -up, -1}));
}

void DrawWater(const View& view, Vec3 eye) {
  // A fan around the eye keeps the depth exact where the shore is near.
  constexpr uint32_t kSides = 12;
  float fan[kSides + 2][2] = {{eye.x, eye.z}};
  for (uint32_t i = 0; i <= kSides; ++i) {
    // The modulo makes the last point equal to the first, so the fan closes without a gap from
    // rounding. The points are 30 degrees apart, at 0.9 of the far plane's distance, so that the
    // plane does not cut them off.
    const float angle = 2 * kPi * (i % kSides) / kSides;
    fan[i + 1][0] = eye.x + 0.9f * kFarPlane * Sin(angle);
    fan[i + 1][1] = eye.z + 0.9f * kFarPlane * Cos(angle);
  }
  d3d::Device* device = gpu.device;
  SetShaders(device, microcode::kWaterVs, microcode::kWaterPs);
  SetConstants(VertexConstant::kClip, view.to_clip.rows, 4);
  SetConstant(PixelConstant::kEye, Extend(eye, 1));
  SetTexture(device, 0, gpu.texture(TextureId::kHeights));
  SetTexture(device, 1, gpu.texture(TextureId::kWaves));
  SetDepthState(device, {xenos::CompareFunction::kGreaterEqual});
  SetBlend(device, d3d::Blend::kAlpha);
  DrawVerticesUP(device, xenos::PrimitiveType::kTriangleFan, kSides + 2, fan, sizeof fan[0]);
}

}  // namespace sample
