#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "prismark/gfx/pass.h"

namespace prismark {

struct NightSettings {
  float brightness = 1;
  float haze = 700;  // The distance in metres at which it hides two thirds of the view.
  float glow = 1;    // The strength of the effects' own light.
  float lamps = 1;
  int32_t debug = 0;  // 1 the world in checks of 5 m, 2 the lights alone, 3 the sky's tests.
  float sky = 1;      // The strength of stars and moon.
};

// In the world, in metres.
struct NightLight {
  std::array<float, 3> position{};
  float range = 0;
  std::array<float, 3> color{};
  float cos_outer = 0;
  std::array<float, 3> direction{};  // A unit vector, or zero for a light that shines all round.
  float cos_inner = 0;
};

// A lamp's glowing bulb, in the colour target's texture coordinates.
struct NightSprite {
  std::array<float, 2> center{};
  std::array<float, 2> radius{};
  float depth = 0;  // As stored: 0.1 / distance.
  std::array<float, 3> color{};
};

// What is known of the scene beside its colours; all of it is optional. A share is what the colour
// target's texture coordinates are multiplied by to give those of the texture before it.
struct NightFrame {
  static constexpr size_t kMostLights = 24, kMostSprites = 24;

  // At the end of the main view: on foot only the weapon.
  gfx::TextureView* depth = nullptr;
  std::array<float, 2> depth_share{1, 1};
  // From before the weapon was drawn.
  gfx::TextureView* world_depth = nullptr;
  std::array<float, 2> world_share{1, 1};
  // The layer of flashes, tracers and fire, with all its mips.
  gfx::TextureView* effects = nullptr;
  std::array<float, 2> effects_share{1, 1};

  bool has_camera = false;
  std::array<float, 4> to_ndc{};  // ndc = uv * xy + zw.
  // A world point is these rows times ((ndc * w, w) - clip_origin).
  std::array<std::array<float, 3>, 3> world_from_clip{};
  std::array<float, 3> clip_origin{};
  std::array<float, 3> eye{};

  // Nearest first; any beyond the limits above are left out.
  std::span<const NightLight> lights{};
  std::span<const NightSprite> sprites{};
};

// Turns the finished daytime scene into a moonlit night with haze, stars, lamps and the light of
// the game's effects. Makes what it needs on first use. Owned by the renderer core; renderer thread
// only.
class Night {
 public:
  struct Stats {
    uint64_t applies = 0, with_world_depth = 0, with_effects = 0;
    uint64_t effect_light_passes = 0;
    uint64_t lights = 0, sprites = 0;
  };

  // Redraws all of `color` through its view `color_target`, or leaves it as day when something is
  // missing. Leaves no render target set.
  void Apply(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
             gfx::TextureView* color_target, const NightFrame& frame,
             const NightSettings& settings);

  // Since the last call.
  Stats TakeStats() { return std::exchange(stats_, {}); }

 private:
  struct Use;

  bool MakeMainPass(gfx::RenderDevice* device);
  bool PassFor(gfx::RenderDevice* device, gfx::Format format);
  bool EnsureCopy(gfx::RenderDevice* device, const gfx::Texture& color);
  bool MakeLightsPass(gfx::RenderDevice* device);
  bool LightsPass(gfx::RenderDevice* device);
  bool WriteConstants(gfx::Context* context, const gfx::Texture& color, const NightFrame& frame,
                      const NightSettings& settings, const Use& use);
  void FindEffectLights(gfx::Context* context, const NightFrame& frame);
  void Count(const NightFrame& frame, const Use& use);
  void LogFirstUses(const gfx::Texture& color, const NightFrame& frame, const Use& use);

  gfx::Ref<gfx::Buffer> constants_;
  // Each pass is tried once.
  std::optional<bool> main_pass_made_, lights_pass_made_;
  gfx::FullScreenPass main_pass_, lights_pass_;
  gfx::Ref<gfx::Texture> copy_, effect_lights_;
  Stats stats_;
  struct {
    bool apply = false, world_depth = false, effects = false, lights = false;
  } logged_;
};

}  // namespace prismark
