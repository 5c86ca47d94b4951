/*
 * Sends the scene's meshes through a single path. DrawSolids walks the world, and DrawMesh drops
 * what the view cannot see, sets the matrices and the tint, and issues the draw. The shadow map
 * and the camera's passes share this walk and differ in the view they give. All flags share one
 * cloth, which CreateCloth must allocate before WaveCloth fills it, and which needs filling before
 * it is drawn.
 */
#include "sample/title/scene/solids.h"

#include "sample/title/scene/constants.h"
#include "sample/title/scene/placement.h"

namespace sample {
namespace {

constexpr uint32_t kClothColumns = 13;
constexpr float kClothWidth = 2.6f, kClothHeight = 1.6f;
// Each column has a top and a bottom vertex, on the front and on the back.
constexpr uint32_t kClothVertices = 4 * kClothColumns;
// Two triangles on each side for each of the 12 gaps between columns, 144 in all.
constexpr uint32_t kClothIndexes = 12 * (kClothColumns - 1);
constexpr float kWindHeading = Radians(-15);

Mesh cloth;
MeshVertex* cloth_vertices;

// They sail in circles, and move thirty times a second as simulated things do.
void DrawBoats(const View& view, float seconds) {
  constexpr struct {
    Vec3 centre;
    float radius, phase;
  } kCourses[] = {{{156, 0, 22}, 14, 5.1f}, {{200, 0, -60}, 28, 2.2f}};
  // Rounds down to a step: 1.05 seconds becomes 31/30.
  const float time = Floor(seconds * 30) / 30.0f;
  for (const auto& [centre, radius, phase] : kCourses) {
    // Read from the right: the boat is tilted and set one radius from the middle, then turned
    // about the centre. Dividing by the radius gives both boats the same speed of 1.5 units a
    // second.
    const Transform pose =
        Pose(centre, phase + 1.5f * time / radius) *
        Pose({-radius, 0, 0}, 0, 0.03f * Sin(time), 0.1f + 0.04f * Sin(0.7f * time));
    DrawMesh(view, gpu.mesh(MeshId::kBoat), pose);
  }
}

void DrawFlags(const World& world, const View& view) {
  for (uint32_t i = 0; i < kCapturePointCount; ++i) {
    Vec3 top = Standing(kCapturePointSites[i]).position;
    // The pose holds the cloth's top corner. At 0 that is 2.4 above the site, which leaves the
    // lower edge at the pole 0.8 up.
    top.y += Mix(0.8f + kClothHeight, kPoleHeight - 0.2f, world.flags[i].raised);
    DrawMesh(view, cloth, Pose(top, kWindHeading), TeamColor(world.flags[i].owner));
  }
}

}  // namespace

uint32_t TeamColor(Team team) {
  // In the order of Team's values, which index it.
  constexpr uint32_t kColors[] = {0xFFFFFF, 0x3D8BFF, 0xF04A38};
  return kColors[static_cast<uint32_t>(team)];
}

void CreateCloth() {
  constexpr uint32_t kVertexBytes = kClothVertices * sizeof(MeshVertex);
  constexpr uint16_t kPattern[] = {0, 1, 4, 4, 1, 5, 2, 6, 3, 3, 6, 7};
  cloth_vertices = static_cast<MeshVertex*>(d3d::AllocatePhysical(kVertexBytes));
  auto* indexes = static_cast<uint16_t*>(d3d::AllocatePhysical(2 * kClothIndexes));
  // Each group of 12 joins a column to the next: index 12 is 4 + 0 and the last is 44 + 7 = 51.
  // The back's triangles wind the other way, so culling leaves one side showing.
  for (uint32_t i = 0; i < kClothIndexes; ++i) indexes[i] = i / 12 * 4 + kPattern[i % 12];
  // The bounds are a sphere about the top corner at the pole, of radius 5.2. That holds the cloth
  // however it waves, so they are never recomputed.
  cloth = {{.data = cloth_vertices, .size = kVertexBytes},
           {.data = indexes, .size = 2 * kClothIndexes},
           kClothIndexes,
           {{}, 2 * kClothWidth}};
}

void WaveCloth(float seconds) {
  for (uint32_t i = 0; i < kClothVertices; ++i) {
    // Vertex 51 is in column 12, so along is 1; its low bits make it a bottom vertex on the back.
    const float along = i / 4 / (kClothColumns - 1.0f), below = i % 2, side = i & 2 ? -1 : 1;
    const float phase = 8 * along - 4 * seconds + 0.9f * below;
    // The wave and the sag grow with the distance along, so the edge at the pole stays still.
    const Vec3 position{kClothWidth * along, -kClothHeight * below - 0.25f * along * along,
                        0.25f * along * Sin(phase)};
    // Follows only the wave's slope along the cloth, roughly; the sag is left out.
    const Vec3 normal = Normalize({-0.9f * along * Cos(phase), 0, 1}) * side;
    cloth_vertices[i] = {position, PackNormal(normal), kWhite, 0};
  }
  // The GPU would otherwise read stale vertices from memory.
  d3d::FlushCpuRange(cloth_vertices, cloth_vertices + kClothVertices);
}

void DrawMesh(const View& view, const Mesh& mesh, const Transform& pose, uint32_t tint) {
  // The radius is used as it is, so a pose must not scale. A mesh with a radius of 0 is never
  // drawn.
  if (!view.Sees({pose.Apply(mesh.bounds.centre), mesh.bounds.radius})) return;
  Matrix to_world, to_clip;
  PlaceMesh(&view.to_clip, &pose, &to_world, &to_clip);
  SetConstants(VertexConstant::kClip, to_clip.rows, 4);
  // The fourth row of a pose's matrix is 0, 0, 0, 1, so it is not sent.
  SetConstants(VertexConstant::kWorld, to_world.rows, 3);
  SetConstant(VertexConstant::kTint, Extend(Rgb(tint), 1));
  BindMesh(mesh);
  DrawIndexedVertices(gpu.device, xenos::PrimitiveType::kTriangleList, 0, 0, mesh.index_count);
}

void DrawSolids(const World& world, const View& view) {
  const auto& [vehicle, gun_heading, gun_pitch] = world.vehicle;
  const auto& [plane, propeller_angle] = world.plane;
  for (const Mesh& scenery : gpu.scenery) DrawMesh(view, scenery, {});
  DrawMesh(view, gpu.mesh(MeshId::kVehicle), vehicle);
  // The gun turns about its pivot in the vehicle's space, and so goes where the vehicle goes.
  DrawMesh(view, gpu.mesh(MeshId::kVehicleGun), vehicle * Pose(kGunPivot, gun_heading, gun_pitch));
  DrawMesh(view, gpu.mesh(MeshId::kPlane), plane);
  DrawMesh(view, gpu.mesh(MeshId::kPropeller), plane * Pose(kPropellerHub, 0, 0, propeller_angle));
  DrawBoats(view, world.seconds);
  DrawFlags(world, view);
  // The count must not exceed kMaxSoldiers, the length of the array.
  for (uint32_t i = 0; i < world.soldier_count; ++i) {
    const Soldier& soldier = world.soldiers[i];
    DrawMesh(view, gpu.mesh(MeshId::kSoldier), soldier.pose, TeamColor(soldier.team));
  }
}

}  // namespace sample
