#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "prismark/gfx/pass.h"
#include "qor/base/environment.h"

namespace prismark {

// A camera's axes in the world; it looks against `back`.
struct ScopeCamera {
  std::array<float, 3> right{1, 0, 0};
  std::array<float, 3> up{0, 1, 0};
  std::array<float, 3> back{0, 0, 1};
  float tan_half_fov = 0.5f;  // Vertical.
};

// Makes the game's full-screen scope view a picture in picture: the zoomed view stays inside the
// lens, and around it is the world as it was before the scope was raised, turned to where the
// camera looks now. Makes what it needs on first use; a call that lacks something changes nothing.
// Owned by the renderer core; renderer thread only. Both operations leave no render target set.
class Scope {
 public:
  static constexpr float kLensRadius = 0.3f;  // In screen heights.

  // Keeps the unzoomed picture. The view's depth, if given, leaves the weapon out; `mask` then
  // holds the two factors from the picture's texture coordinates to the depth's.
  void Remember(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
                const ScopeCamera& camera, gfx::TextureView* depth, const float* mask);
  // Redraws the game's scoped picture `color` through its view `target`.
  void Apply(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* color,
             gfx::TextureView* target, const ScopeCamera& camera);

  // Since the last call.
  uint64_t TakePictures() { return std::exchange(pictures_, 0); }

 private:
  // A pass that is made on first use, and tried once.
  struct LazyPass {
    struct Desc;
    bool ReadyFor(gfx::RenderDevice* device, const Desc& desc, gfx::Format format);

    bool tried = false;
    gfx::Ref<gfx::Buffer> constants;
    gfx::FullScreenPass pass;
  };
  // A texture that follows the picture's size.
  struct Picture {
    struct Desc;
    bool Fits(const gfx::Texture& color, gfx::Format format) const;
    bool EnsureTexture(gfx::RenderDevice* device, const Desc& desc, const gfx::Texture& color,
                       gfx::Format format);

    gfx::Ref<gfx::Texture> texture;
    std::array<uint32_t, 3> logged_failure{};  // Its width, height and format.
  };

  bool WriteConstants(gfx::Context* context, const gfx::Texture& color, const ScopeCamera& camera);

  const bool debug_ = qor::GetEnv("PMX_SCOPE_DEBUG").has_value();
  LazyPass remember_pass_, scope_pass_;
  Picture input_, around_;
  std::optional<ScopeCamera> remembered_;
  bool mips_pending_ = false;
  uint64_t pictures_ = 0;
  bool logged_remember_ = false, logged_picture_ = false;
};

}  // namespace prismark
