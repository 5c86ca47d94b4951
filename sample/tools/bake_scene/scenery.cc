/*
 * Plans where the props stand and draws each into the mesh of the map patch that holds its origin.
 * Planner first claims circles around the starting sites, buildings and hand-placed plants, then
 * scatters the rest over a jittered grid wherever no claim or road is near. The claims must
 * therefore be complete before Scatter runs. Lamps are gathered along the way.
 */
#include "sample/tools/bake_scene/scenery.h"

#include <algorithm>
#include <utility>

#include "sample/island/island.h"
#include "sample/maths/noise.h"
#include "sample/tools/bake_scene/props.h"

namespace sample {
namespace {

struct House {
  Site site;
  uint32_t color;
  float half_length;
  uint32_t floors;
};

constexpr House kHouses[] = {
    {{52, 70, Radians(170)}, 0xF6F1E6, 4.5f, 2},   {{66, 62, Radians(165)}, 0xF0B85A, 4, 1},
    {{40, 83, Radians(160)}, 0xE58A6B, 4, 1},      {{77, 47, Radians(150)}, 0xF6F1E6, 5, 1},
    {{-82, 34, Radians(-110)}, 0xF6F1E6, 4.5f, 2}, {{-76, 56, Radians(-130)}, 0x8FBFD6, 4, 1},
    {{88, -14, Radians(85)}, 0xE58A6B, 4.5f, 1},
};
constexpr Site kStores[] = {{57, 84, 0.5f}, {-90, 52, 1}, {100, -28, 2}};
constexpr Site kLampPosts[] = {{52, 91}, {70, 78}, {84, 62}, {-88, 42}, {99, -17}};
constexpr Site kPalms[] = {{85.5f, 94, 2.9f}, {99, 74, 0.3f}, {103, 44, 1}, {51, 99, 3.5f}};
constexpr Site kNearBushes[] = {{61, 97}, {59.5f, 96, 2}, {80, 98, 1}};
constexpr Site kNearRocks[] = {{58, 97.5f, 1}, {88, 92}};
constexpr Site kLighthouseSite{128, -122};
constexpr Site kPierSite{106, 58, Radians(92)};

// Build adds one lamp for each post and one for the lighthouse.
static_assert(std::size(kLampPosts) + 1 == kLampCount);

class Planner {
 public:
  Scenery Plan() && {
    for (const Site& site : {kSpawnSite, kVehicleSite, kPlaneSite}) Claim(site, 15);
    Build();
    // The coordinate serves as seed, cut to a whole number: 85.5 gives 85. It must not be
    // negative, as that has no defined conversion to unsigned.
    for (const Site& site : kPalms) DrawPalm(Claim(site, 2), site.x);
    for (const Site& site : kNearBushes) DrawBush(Claim(site, 1), site.x);
    for (const Site& site : kNearRocks) DrawRock(Claim(site, 1), site.z);
    Scatter();
    return std::move(scenery_);
  }

 private:
  // A prop goes whole into one patch, even where it hangs over the border. The index must lie on
  // the map: at() throws beyond the last patch.
  Pen PenAt(const Transform& pose) {
    const auto patch = [](float at) { return Floor((at / kMapSize + 0.5f) * kPatchesAcross); };
    const Vec3 at = pose.position;
    return Pen(scenery_.patches.at(patch(at.z) * kPatchesAcross + patch(at.x))).At(pose);
  }

  // Keeps what is scattered away from the site.
  Pen Claim(const Site& site, float radius) {
    // Height is dropped here and in IsFree, so a claim holds on any slope.
    claimed_.push_back({{site.x, 0, site.z}, radius});
    return PenAt(Standing(site));
  }

  bool IsFree(float x, float z) const {
    return RoadDistance(x, z) > 6 && std::ranges::none_of(claimed_, [=](const Sphere& claim) {
             return Length(claim.centre - Vec3{x, 0, z}) < claim.radius;
           });
  }

  void Build() {
    for (const House& house : kHouses) {
      DrawHouse(Claim(house.site, 9), house.color, house.half_length, house.floors);
    }
    for (const Site& site : kStores) DrawStores(Claim(site, 4));
    for (const Site& site : kCapturePointSites) DrawFlagPole(Claim(site, 7));
    for (const Site& site : kLampPosts) {
      DrawLampPost(Claim(site, 2));
      scenery_.lamps.push_back({Standing(site).Apply(kLantern), 0.7f});
    }
    DrawLighthouse(Claim(kLighthouseSite, 22));
    scenery_.lamps.push_back({Standing(kLighthouseSite).Apply(kLighthouseLamp), 8});
    // Placed at height 0 instead of on the ground, because the pier's heights count from the sea.
    // It claims nothing.
    DrawPier(PenAt(Pose({kPierSite.x, 0, kPierSite.z}, kPierSite.heading)));
  }

  using Prop = void(const Pen&, uint32_t seed);

  // Palms keep to the shore and pines to the heights; woods come in clumps.
  static Prop* ChooseProp(Vec3 at, float luck) {
    if (at.y < -1.5f) return nullptr;
    if (at.y < 1.2f || GroundAt(at.x, at.z).rock > 0.3f) return luck < 0.08f ? DrawRock : nullptr;
    if (at.y < 3.7f) return luck < 0.14f ? DrawPalm : nullptr;
    if (luck > 0.88f) return luck > 0.97f ? DrawRock : DrawBush;
    // From 0 to 0.75, in clumps some 28 metres in scale; the next line thins the woods out below a
    // height of 8.
    const float density = 0.75f * SmoothStep(-0.2f, 0.4f, Noise(at.x / 28 + 4, at.z / 28));
    if (luck > density * SmoothStep(3, 8, at.y)) return nullptr;
    // Luck is at most 0.75 here, so above 27 only pines grow. At a height of 15 luck below 0.25
    // gives a pine and the rest broad trees.
    return at.y > 9 + 24 * luck ? DrawPine : DrawBroadTree;
  }

  void Scatter() {
    constexpr uint32_t kAcross = 88;
    for (uint32_t seed = 0; seed < kAcross * kAcross; ++seed) {
      // One try in each of 88 x 88 cells. The offset stays within 0.9 of a cell, so neighbours
      // keep some distance, and the cell number as seed makes every run the same.
      const float x = ((seed % kAcross + 0.9f * Random(seed, 1)) / kAcross - 0.5f) * kMapSize;
      const float z = ((seed / kAcross + 0.9f * Random(seed, 2)) / kAcross - 0.5f) * kMapSize;
      const Transform pose = Standing({x, z, 2 * kPi * Random(seed, 3)});
      Prop* prop = ChooseProp(pose.position, Random(seed, 4));
      if (!prop || !IsFree(x, z)) continue;
      const float size = 0.7f + (prop == DrawRock ? 1.4f : 0.45f) * Random(seed, 5);
      prop(PenAt(Scaled(pose, {size, size, size})), seed);
    }
  }

  Scenery scenery_;
  std::vector<Sphere> claimed_;
};

}  // namespace

Scenery MakeScenery() { return Planner().Plan(); }

}  // namespace sample
