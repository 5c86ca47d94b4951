#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "prismark/gfx/pass.h"

namespace prismark {

// Smooths the edges of the finished 3D scene from that one picture alone.
// Owned by the renderer core; renderer thread only.
class Antialiasing {
 public:
  enum class Mode : uint32_t { kOff, kFxaa, kSmaa, kCmaa };
  enum class SmaaPreset : uint8_t { kLow, kMedium, kHigh, kUltra };
  struct Counters {
    uint32_t applied = 0;
    uint32_t texture_sets_made = 0;
  };

  // Also chooses, for the whole process, the SMAA preset of the next `Initialize` or CMAA 2's
  // threshold. SMAA, with a warning, for a text that names no mode.
  static Mode ParseMode(std::string_view text);
  static const char* ModeName(Mode mode);

  // May be called again. False leaves the mode off.
  bool Initialize(gfx::RenderDevice* device, Mode mode);
  Mode mode() const { return mode_; }

  // Reads layer 0 of `scene`; the target, of the same size, may be a view of that very layer. The
  // target is left as it is when the passes cannot run.
  void Apply(gfx::Context* context, gfx::Texture* scene, gfx::TextureView* target);
  // Since the last call.
  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  // What one size and format of picture needs. Empty without an input.
  struct Textures {
    gfx::Ref<gfx::Texture> input;  // A copy of the scene.
    gfx::Ref<gfx::Texture> edges;
    gfx::Ref<gfx::Texture> weights;                     // SMAA's.
    gfx::Ref<gfx::Texture> changed_pixels, list_heads;  // CMAA 2's, like the buffers.
    gfx::Ref<gfx::Buffer> candidates, items, locations;
    uint64_t last_use = 0;
  };
  struct Passes {
    gfx::Ref<gfx::Buffer> constants;
    gfx::FullScreenPass output;
    gfx::FullScreenPass smaa_edges, smaa_weights;
    gfx::Ref<gfx::Buffer> cmaa_constants, cmaa_control, cmaa_arguments;
    gfx::ComputePass cmaa_edges, cmaa_dispatch_size, cmaa_candidates, cmaa_apply;
  };

  bool CreatePasses();
  bool CreatePass(gfx::FullScreenPass& pass, const char* name, std::vector<std::string_view> source,
                  std::vector<gfx::NamedSampler> samplers = {});
  Textures* EnsureTextures(uint32_t width, uint32_t height, gfx::Format format);
  bool CreateTextures(Textures& set, uint32_t width, uint32_t height, gfx::Format format);

  // Each mode's `Apply` also gives the output pass what it needs besides the picture.
  bool CreateSmaaPasses(SmaaPreset preset);
  bool CreateSmaaTextures(Textures& set);
  bool ApplySmaa(gfx::Context* context, const Textures& set);

  bool CreateCmaaPasses();
  bool CreateCompute(gfx::ComputePass& pass, const char* name, std::string_view source);
  bool CreateCmaaTextures(Textures& set);
  bool ApplyCmaa(gfx::Context* context, const Textures& set, float threshold);

  gfx::RenderDevice* device_ = nullptr;
  Mode mode_ = Mode::kOff;
  Passes passes_;
  // Two, for a game that alternates between two sizes.
  std::array<Textures, 2> sets_;
  uint64_t uses_ = 0;
  Counters counters_;
};

}  // namespace prismark
