/*
 * Turns a camera and a list of lamps into the lights and glow sprites of a night frame, and places
 * lamps that belong to drawn models in the world. BuildNightCamera must succeed before Choose,
 * which reads the eye and the `to_ndc` mapping it writes to the frame. NightModelDraws works by
 * the frame: NextFrame empties it, draws are reported, and Place appends their lamps to the
 * caller's list. Log describes the last choice.
 */
#include "prismark/core/effects/night_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ranges>

#include "qor/logging/log.h"

namespace prismark {
namespace {

using Vec3 = std::array<double, 3>;
using Rows = std::array<Float4, 4>;

constexpr size_t kX = 0, kY = 1, kW = 3;

template <typename T, size_t N>
Vec3 Xyz(const std::array<T, N>& v) {
  return {v[0], v[1], v[2]};
}

std::array<float, 3> ToFloats(const Vec3& v, double factor = 1) {
  return {static_cast<float>(v[0] * factor), static_cast<float>(v[1] * factor),
          static_cast<float>(v[2] * factor)};
}

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Gives one clip coordinate of a point, or its unscaled distance from a plane: the row {0, 0, 1,
// 5} at z = 2 gives 7.
double Apply(const Float4& row, const Vec3& point) { return Dot(Xyz(row), point) + row[3]; }

// Clip x, y and w are enough to find a point of the world; z only repeats w.
bool Invert(const Rows& rows, NightFrame& frame) {
  const Vec3 x = Xyz(rows[kX]), y = Xyz(rows[kY]), w = Xyz(rows[kW]);
  // The inverse of a 3x3 matrix with the rows x, y and w has these cross products as its columns,
  // once divided by the determinant.
  const std::array columns{Cross(y, w), Cross(w, x), Cross(x, y)};
  const double determinant = Dot(x, columns[0]);
  // Written as a negation so that NaN fails too. Nothing has been written to the frame yet, so a
  // failure leaves it unchanged.
  if (!(std::abs(determinant) > 1e-12)) return false;
  frame.clip_origin = {rows[kX][3], rows[kY][3], rows[kW][3]};
  for (size_t i = 0; i < 3; ++i) {
    const Vec3 row{columns[0][i], columns[1][i], columns[2][i]};
    frame.world_from_clip[i] = ToFloats(row, 1 / determinant);
    // The eye is the point where clip x, y and w are all 0, hence minus the inverse times the
    // translation.
    frame.eye[i] = static_cast<float>(-Dot(row, Xyz(frame.clip_origin)) / determinant);
  }
  return true;
}

// Tests the lamp's sphere against planes such as w + x >= 0, and drops it only when it lies wholly
// behind one of them. Near a corner a sphere outside the view can still pass, which costs a light
// but loses none.
bool ReachesIntoView(const NightLamp& lamp, const Rows& rows) {
  // The four sides, and the plane through the eye.
  constexpr std::pair<size_t, float> kPlanes[]{{kX, 1}, {kX, -1}, {kY, 1}, {kY, -1}, {kX, 0}};
  return std::ranges::none_of(kPlanes, [&](const auto& side) {
    Float4 plane = rows[kW];
    for (size_t i = 0; i < plane.size(); ++i) plane[i] += side.second * rows[side.first][i];
    const double length = Length(Xyz(plane));
    // Scaling the radius saves dividing the plane by its length: with a length of 2 and a radius
    // of 10, values below -20 are outside. A plane without a direction rejects nothing.
    return length > 0 && Apply(plane, Xyz(lamp.position)) < -lamp.radius * length;
  });
}

NightLight LightOf(const NightLamp& lamp) {
  constexpr float kDegree = std::numbers::pi_v<float> / 180;
  // The angles are in degrees; 60 becomes a cosine of 0.5. A wider cone has the smaller cosine.
  return {.position = lamp.position,
          .range = lamp.radius,
          .color = lamp.color,
          .cos_outer = std::cos(lamp.outer_angle * kDegree),
          .direction = lamp.direction,
          .cos_inner = std::cos(lamp.inner_angle * kDegree)};
}

// `least_radius` is across, in texture coordinates. Empty for a bulb that is out of sight.
std::optional<NightSprite> SpriteOf(const NightLamp& lamp, const Rows& rows,
                                    const std::array<float, 4>& to_ndc, double least_radius,
                                    double brightness) {
  constexpr double kNearest = 0.2, kMargin = 1.1, kHaloOverBulb = 8, kDepthAtOneMetre = 0.1;
  const double w = Apply(rows[kW], Xyz(lamp.position));
  // Rejects bulbs behind the eye or almost at it before anything is divided by w; NaN fails as
  // well.
  if (!(w > kNearest)) return std::nullopt;
  // Depth falls as w grows: 0.1 at w = 1 and 0.01 at w = 10.
  NightSprite sprite{.depth = static_cast<float>(kDepthAtOneMetre / w),
                     .color = ToFloats(Xyz(lamp.color), brightness)};
  for (const size_t axis : {kX, kY}) {
    const double ndc = Apply(rows[axis], Xyz(lamp.position)) / w;
    // Only the centre counts: at 1.05 the glow stays, at 1.2 it goes, however large its radius.
    if (!(std::abs(ndc) <= kMargin)) return std::nullopt;
    const double radius = lamp.glow_size * kHaloOverBulb * Length(Xyz(rows[axis])) / w;
    // Undoes `to_ndc`, which multiplies and then adds: with a factor of 2 and an offset of -1, NDC
    // 0 becomes 0.5.
    sprite.center[axis] = static_cast<float>((ndc - to_ndc[2 + axis]) / to_ndc[axis]);
    // The least radius goes to NDC by the x factor on both axes. The absolute values keep the
    // radius positive where the y factor is negative.
    sprite.radius[axis] = static_cast<float>(std::max(least_radius * std::abs(to_ndc[kX]), radius) /
                                             std::abs(to_ndc[axis]));
  }
  return sprite;
}

// The matrix is stored by rows, with the translation last in each.
Vec3 Translation(const Mat4d& world) { return {world[3], world[7], world[11]}; }

// A model is drawn once for each of its passes.
bool IsSameModel(const NightModelDraws::Draw& a, const NightModelDraws::Draw& b) {
  constexpr double kTolerance = 0.05;
  // The rotation is not compared. The tolerance holds for each axis by itself, so 0.04 apart on
  // all three still counts as the same place.
  return a.index_count == b.index_count &&
         std::ranges::all_of(Minus(Translation(a.world), Translation(b.world)),
                             [](double apart) { return std::abs(apart) < kTolerance; });
}

NightLamp InWorld(NightLamp lamp, const Mat4d& world) {
  // Transforming the direction as a point adds the translation, which is taken off again; only
  // rotation and scale remain.
  const Vec3 direction = Minus(Mat4dTransform(world, Xyz(lamp.direction)), Translation(world));
  const double length = Length(direction);
  lamp.position = ToFloats(Mat4dTransform(world, Xyz(lamp.position)));
  // The scale is divided out to give unit length. A direction of almost no length becomes zero
  // instead of being blown up.
  lamp.direction = ToFloats(direction, length > 1e-4 ? 1 / length : 0);
  return lamp;
}

}  // namespace

bool BuildNightCamera(const NightCamera& camera, const std::array<float, 2>& ratio,
                      NightFrame& frame) {
  const gfx::Viewport& viewport = camera.view.viewport;
  const std::array<float, 3>& scale = camera.view.ndc_scale;
  const std::array<float, 3>& offset = camera.view.ndc_offset;
  // All that is divided by below is checked here, and Invert comes last, so a false result leaves
  // the frame untouched.
  if (scale[kX] == 0 || scale[kY] == 0 || !(viewport.width > 0 && viewport.height > 0) ||
      !Invert(camera.view.camera, frame)) {
    return false;
  }
  // Maps texture coordinates to the camera's NDC, as two factors and then two offsets: to pixels,
  // to the viewport's -1 to 1, then back through the NDC offset and scale. When view and viewport
  // match and nothing is scaled or offset, this gives 2, -2, -1, 1, so the texture's top left is
  // (-1, 1).
  frame.to_ndc = {2 * ratio[kX] * camera.width / (scale[kX] * viewport.width),
                  -2 * ratio[kY] * camera.height / (scale[kY] * viewport.height),
                  (-1 - 2 * viewport.x / viewport.width - offset[kX]) / scale[kX],
                  (1 + 2 * viewport.y / viewport.height - offset[kY]) / scale[kY]};
  frame.has_camera = true;
  return true;
}

// Leaves the candidates sorted, nearest first, which Choose and Log rely on. The smaller count
// keeps the sort inside a list shorter than `most`.
void NightLampChoice::KeepNearest(std::vector<Candidate>& candidates, size_t most) {
  const size_t count = std::min(most, candidates.size());
  std::ranges::partial_sort(candidates, candidates.begin() + count, {}, &Candidate::distance);
  candidates.resize(count);
}

void NightLampChoice::Choose(std::span<const NightLamp> lamps, const NightCamera& camera,
                             float ratio_x, float haze, NightFrame& frame) {
  constexpr float kFarthestLitGround = 250, kFarthestGlow = 400;
  constexpr size_t kMostGlowCandidates = 48;
  constexpr double kLeastRadiusPixels = 4, kGlowBrightness = 0.35;
  const Rows& rows = camera.view.camera;

  lit_.clear();
  glowing_.clear();
  for (const NightLamp& lamp : lamps) {
    const auto distance = static_cast<float>(Length(Minus(Xyz(lamp.position), Xyz(frame.eye))));
    // A lamp with a radius of 30 is considered up to 280 away, since its light reaches towards the
    // eye.
    if (distance < lamp.radius + kFarthestLitGround && ReachesIntoView(lamp, rows)) {
      lit_.push_back({distance, &lamp});
    }
    // Sight is not tested here; SpriteOf does that once the list has been cut.
    if (distance < kFarthestGlow && lamp.glow_size > 0) glowing_.push_back({distance, &lamp});
  }
  KeepNearest(lit_, NightFrame::kMostLights);
  KeepNearest(glowing_, kMostGlowCandidates);

  lights_.clear();
  for (const Candidate& lit : lit_) lights_.push_back(LightOf(*lit.lamp));
  sprites_.clear();
  // The least radius as a share of the width: 4 / 1280 = 0.003125 for a width of 1280 and a ratio
  // of 1, and half that for a ratio of 0.5. The lower bounds keep both divisors above 0.
  const double least_radius =
      kLeastRadiusPixels / std::max(1.0f, camera.width / std::max(0.001f, ratio_x));
  for (const auto& [distance, lamp] : glowing_) {
    // Bulbs out of sight use up no sprite, and as the list is sorted, the farthest are left out.
    if (sprites_.size() == NightFrame::kMostSprites) break;
    // Fades with distance: 0.35 at the eye, about 0.13 at a distance equal to the haze.
    const double brightness = kGlowBrightness * std::exp(-distance / std::max(1.0f, haze));
    if (const auto sprite = SpriteOf(*lamp, rows, frame.to_ndc, least_radius, brightness)) {
      sprites_.push_back(*sprite);
    }
  }
  frame.lights = lights_;
  frame.sprites = sprites_;
}

void NightLampChoice::Log(const NightCamera& camera, const NightFrame& frame) const {
  // `lights_` is built in the order of `lit_`, so both fronts are the same lamp. Of `lit_` only
  // the distance is read, since its pointers lead into the list that was given to Choose.
  const NightLight nearest = lights_.empty() ? NightLight{} : lights_.front();
  const gfx::Viewport& viewport = camera.view.viewport;
  QOR_LOG_INFO(
      "[prismark] night: eye {:.1f} {:.1f} {:.1f}; {} lamps lit, the nearest at {:.1f} {:.1f} "
      "{:.1f} ({:.1f} m); to NDC {:.4f} {:.4f} {:.4f} {:.4f}; viewport {:.0f} {:.0f} "
      "{:.0f}x{:.0f}, view {:.0f}x{:.0f} (D163)",
      frame.eye[0], frame.eye[1], frame.eye[2], lights_.size(), nearest.position[0],
      nearest.position[1], nearest.position[2], lit_.empty() ? 0 : lit_.front().distance,
      frame.to_ndc[0], frame.to_ndc[1], frame.to_ndc[2], frame.to_ndc[3], viewport.x, viewport.y,
      viewport.width, viewport.height, camera.width, camera.height);
}

void NightModelDraws::NextFrame() {
  // The draws go every frame, while the keys are rebuilt only when the models have changed.
  draws_.clear();
  if (!CopyChangedNightModels(models_, version_)) return;
  keys_.clear();
  for (const NightModelLamps& model : models_) {
    keys_.push_back({model.index_count, model.world_register});
  }
}

void NightModelDraws::ReportNightModelDraw(uint32_t index_count, const Mat4d& world) {
  constexpr size_t kMostDraws = 48;
  // Draws past the limit are ignored, which also bounds the pairwise comparison in Place.
  if (draws_.size() < kMostDraws) draws_.push_back({index_count, world});
}

std::span<const NightModelDraws::Draw> NightModelDraws::Place(std::vector<NightLamp>& lamps) {
  placed_.clear();
  // When two models share an index count, the later one in the list is used.
  const auto last_first = std::views::reverse(models_);
  for (auto draw = draws_.begin(); draw != draws_.end(); ++draw) {
    const auto model =
        std::ranges::find(last_first, draw->index_count, &NightModelLamps::index_count);
    // Compared with all earlier draws, including ones that were skipped, so the passes of one
    // model add its lamps once.
    if (model == last_first.end() ||
        std::any_of(draws_.begin(), draw, std::bind_front(IsSameModel, *draw))) {
      continue;
    }
    for (const NightLamp& lamp : model->lamps | std::views::take(model->lamp_count)) {
      lamps.push_back(InWorld(lamp, draw->world));
    }
    placed_.push_back(*draw);
  }
  return placed_;
}

}  // namespace prismark
