// The host's renderer hangs its effects on the order of these passes.

#include "sample/title/scene/passes.h"

#include "sample/title/base/options.h"
#include "sample/title/scene/constants.h"
#include "sample/title/scene/landscape.h"
#include "sample/title/scene/solids.h"

namespace sample {
namespace {

using xenos::CompareFunction;

// The shaders know this size too. With the other surfaces it just fits EDRAM.
constexpr int32_t kShadowTexels = 720;
// In world units: 60 across 720 texels makes a texel 1/12 of a unit wide.
constexpr float kShadowWidth = 60, kShadowDepth = 240;

// What the passes hand to one another. Surfaces are drawn to, and textures receive their resolved
// contents for a later pass to sample.
struct Passes {
  d3d::Surface shadow_surface, glow_surface;
  d3d::Texture shadow_map, opaque_depth, glow, scene;
  // Where the opaque scene is split in two ranges of depth; 0 for one.
  float partition;
} passes;

// Looks from the sun at what lies before the camera. It moves by whole texels, or edges would
// crawl.
View SunView(const Camera& camera) {
  constexpr float kTexel = kShadowWidth / kShadowTexels;
  const Vec3 right = Normalize(Cross({0, 1, 0}, kSunDirection));
  // The centre lies 21 units ahead of the eye, so that more of the map falls on what the camera
  // sees.
  const Vec3 centre = camera.pose.position + camera.pose.forward() * (0.35f * kShadowWidth);
  const auto row = [&](Vec3 axis, float scale) {
    // Rounds the centre down to a whole texel along the axis: with texels of 1/12, 10.05 becomes
    // 10.0. The row then measures from there.
    return Extend(axis, -kTexel * Floor(Dot(axis, centre) / kTexel)) * scale;
  };
  // Across, 30 units either side of the centre reach -1 and 1. In depth the centre gets 0.5, 120
  // units towards the sun gets 0 and 120 away from it gets 1.
  return {{{row(right, 2 / kShadowWidth),
            row(Cross(kSunDirection, right), 2 / kShadowWidth),
            row(kSunDirection, -1 / kShadowDepth) + Vec4{0, 0, 0, 0.5f},
            {0, 0, 0, 1}}}};
}

void DrawShadowMap(const World& world) {
  // The map's edge stays clear, and stands for all that lies beyond it.
  constexpr d3d::Rect kInside{2, 2, kShadowTexels - 2, kShadowTexels - 2};
  d3d::Device* device = gpu.device;
  const View sun = SunView(world.camera);
  BindSurfaces(nullptr, &passes.shadow_surface);
  // Depth grows away from the sun here, so 1 is the farthest and the test is less-or-equal, the
  // reverse of the camera's passes. The clear comes before the scissor so that it also reaches the
  // border.
  ClearDepth(1);
  SetScissorRect(device, &kInside);
  SetDepthState(device, {CompareFunction::kLessEqual, true});
  SetCull(device, d3d::Cull::kBack);
  SetVertexShader(device, d3d::GetShader(microcode::kCasterVs));
  // Only depth is wanted, so no pixel shader runs.
  SetPixelShader(device, nullptr);
  DrawSolids(world, sun);
  ResolveInto(passes.shadow_map, d3d::kResolveDepth);

  const auto& [x, y, z, w] = sun.to_clip.rows;
  // Turns clip space into texture coordinates, with y flipped because rows run downwards: x = y =
  // 0.5 becomes 0.75 and 0.25. The depth is drawn 0.04 units towards the sun, so that lit surfaces
  // do not shadow themselves.
  const Vec4 to_map[] = {(w + x) * 0.5f, (w - y) * 0.5f, z - w * (0.04f / kShadowDepth)};
  SetConstants(VertexConstant::kShadow, to_map, 3);
  SetTexture(device, kShadowSampler, &passes.shadow_map);
}

// The weapon needs all of this set again, because the glow layer leaves its own shader, texture
// and blending behind.
void BeginSolids() {
  SetShaders(gpu.device, microcode::kSolidVs, microcode::kSolidPs);
  SetTexture(gpu.device, 1, gpu.texture(TextureId::kGrain));
  SetDepthState(gpu.device, {CompareFunction::kGreaterEqual, true});
  SetCull(gpu.device, d3d::Cull::kBack);
  SetBlend(gpu.device, d3d::Blend::kOpaque);
}

void DrawOpaqueRange(const World& world, float near, float far) {
  const View view = BeginView(world.camera, near, far);
  BeginSolids();
  DrawSolids(world, view);
  DrawTerrain(view);
}

View DrawOpaqueScene(const World& world) {
  constexpr Vec4 kBlack{0, 0, 0, 1};
  BindSurfaces(&gpu.color, &gpu.depth);
  ClearF(gpu.device, d3d::kClearTarget0 | d3d::kClearDepth | d3d::kClearStencil, nullptr, &kBlack,
         0, 0, 0);
  // A partition of 50 draws 0.1 to 50 and then 50 to the far plane; 0 draws everything at once.
  // Both ranges store depth on the same scale, so they share one buffer without a clear between
  // them.
  if (passes.partition > 0) DrawOpaqueRange(world, kNearPlane, passes.partition);
  DrawOpaqueRange(world, Max(passes.partition, kNearPlane), kFarPlane);
  // Brings back the viewport of the full range for the sky, and for the water that the caller
  // draws with this view.
  const View view = BeginView(world.camera);
  DrawSky(world.camera);
  // Taken before the water and the weapon are drawn, so the flares are tested against the opaque
  // scene alone.
  ResolveOpaqueDepth(gpu.device, d3d::kResolveDepth, nullptr, &passes.opaque_depth, nullptr, 0, 0,
                     nullptr, 0);
  return view;
}

Transform WeaponPose(const World& world) {
  constexpr Transform kAtTheHip = Pose({0.21f, -0.25f, -0.56f}, Radians(-1), Radians(4));
  // Read from the right: the place at the hip, then the move in the camera's space, then the
  // camera's place in the world.
  return world.camera.pose * world.weapon.move * kAtTheHip;
}

bool ShowsWeapon(const World& world) { return world.weapon.is_shown && !world.weapon.is_scoped; }

// A light that is hidden by whatever is nearer than its own surface.
void DrawFlare(const Camera& camera, const Sphere& light, Color color) {
  const Vec3 offset = light.centre - camera.pose.position;
  const float distance = Dot(offset, camera.pose.forward());
  // Also keeps the division below from meeting a distance that is zero or negative.
  if (distance < kNearPlane) return;
  // Pixels for each unit at that distance. With a vertical field of 55 degrees and a distance of
  // 10 it is about 69, so a radius of 0.5 covers some 35 pixels.
  const float scale = kScreenHeight / (2 * Tan(camera.field_of_view / 2) * distance);
  // The screen keeps its width while a stretched aspect ratio shows more of the world across it.
  const float x =
      kScreenWidth / 2 + Dot(offset, camera.pose.right) * scale * kAspect / camera.aspect;
  const float y = kScreenHeight / 2 - Dot(offset, camera.pose.up) * scale;
  const float radius = light.radius * scale;
  if (x < -radius || y < -radius || x > kScreenWidth + radius || y > kScreenHeight + radius) return;
  // The depth to test, half a radius before the centre, in the depth buffer's terms: a radius of
  // 0.4 at a distance of 10 gives 0.1 / 9.8. The limit keeps the quotient from passing 1.
  const float nearest = Max(distance - light.radius / 2, kNearPlane);
  SetConstant(PixelConstant::kFlare, {x / kScreenWidth, y / kScreenHeight, kNearPlane / nearest});
  DrawPicture(*gpu.texture(TextureId::kHalo), {x - radius, y - radius, 2 * radius, 2 * radius},
              kWholeTexture, color);
}

void DrawGlowLayer(const World& world) {
  const Camera& camera = world.camera;
  // Placed relative to the eye, so the sun stays equally far however the camera moves.
  const Vec3 sun = camera.pose.position + kSunDirection * kFarPlane;
  BindSurfaces(&passes.glow_surface, nullptr);
  ClearColor({});
  BeginCanvas();
  SetPixelShader(gpu.device, d3d::GetShader(microcode::kFlarePs));
  SetTexture(gpu.device, 1, &passes.opaque_depth);
  SetBlend(gpu.device, d3d::Blend::kAdd);
  DrawFlare(camera, {sun, 0.6f * kFarPlane}, 0xC09850FF);
  DrawFlare(camera, {sun, 0.1f * kFarPlane}, kWhite);
  for (const Sphere& lamp : gpu.pack->lamps) DrawFlare(camera, lamp, 0xFFC060FF);
  if (ShowsWeapon(world) && world.weapon.is_firing) {
    // Uses the weapon's field of view, as DrawWeapon does; with the camera's the flash would drift
    // off the muzzle.
    DrawFlare({camera.pose, world.weapon.field_of_view, camera.aspect},
              {WeaponPose(world).Apply(kMuzzle), 0.25f}, 0xFFD890FF);
  }
  ResolveInto(passes.glow);
}

// It has a projection of its own, and a fresh depth buffer so that it never sinks into a wall.
void DrawWeapon(const World& world) {
  // Zero is the farthest depth. The scene's own depth can go, since the flares used the resolved
  // copy.
  ClearDepth(0);
  const View view = BeginView({world.camera.pose, world.weapon.field_of_view, world.camera.aspect});
  BeginSolids();
  DrawMesh(view, gpu.mesh(MeshId::kWeapon), WeaponPose(world));
}

void Composite() {
  // The shader cannot sample the surface that it draws to, so the finished scene is copied out
  // first and then drawn back over it with the glow.
  ResolveScene(gpu.device, 0, nullptr, &passes.scene, nullptr, 0, 0, nullptr, 0);
  BindSurfaces(&gpu.color, nullptr);
  SetDepthState(gpu.device, {});
  SetBlend(gpu.device, d3d::Blend::kOpaque);
  SetTexture(gpu.device, 0, &passes.scene);
  SetTexture(gpu.device, 1, &passes.glow);
  DrawScreen(microcode::kCompositePs);
}

}  // namespace

// Must run before DrawIsland. The partition is read just once, here, and the cloth must exist
// before the first WaveCloth.
void CreatePasses() {
  using enum xenos::TextureFormat;
  constexpr auto kPoint = xenos::TextureFilter::kPoint;
  constexpr uint32_t kGlowWidth = kScreenWidth / 2, kGlowHeight = kScreenHeight / 2;
  passes = {
      .shadow_surface = d3d::DepthSurface(kShadowTexels, kShadowTexels, kShadowTile),
      .glow_surface = d3d::ColorSurface(kGlowWidth, kGlowHeight, kGlowTile),
      .shadow_map = d3d::CreateTexture({kShadowTexels, kShadowTexels, k_24_8, kPoint}),
      .opaque_depth = d3d::CreateTexture({kScreenWidth, kScreenHeight, k_24_8_FLOAT, kPoint}),
      .glow = d3d::CreateTexture({kGlowWidth, kGlowHeight}),
      .scene = d3d::CreateTexture({kScreenWidth, kScreenHeight}),
      .partition = NumberOption("partition", 0),
  };
  CreateCloth();
}

// The order carries the data: the cloth is waved before the two passes that draw it, the shadow
// map comes before the solids, and the opaque depth before the flares. The scope's mask follows
// the composite, so no glow is added over it.
void DrawIsland(const World& world) {
  WaveCloth(world.seconds);
  SetConstant(VertexConstant::kSun, Extend(kSunDirection, 0));
  SetConstant(PixelConstant::kSun, Extend(kSunDirection, 0));
  SetConstant(PixelConstant::kSeconds, {world.seconds});

  DrawShadowMap(world);
  const View view = DrawOpaqueScene(world);
  DrawWater(view, world.camera.pose.position);
  DrawGlowLayer(world);
  // The glow layer left its own surface bound.
  BindSurfaces(&gpu.color, &gpu.depth);
  if (ShowsWeapon(world)) DrawWeapon(world);
  Composite();
  if (world.weapon.is_scoped) {
    SetBlend(gpu.device, d3d::Blend::kAlpha);
    DrawScreen(microcode::kScopeMaskPs);
  }
}

}  // namespace sample
