#pragma once

#include <string>

#include "prismark/gfx/pass.h"
#include "prismark/scene/screen_space/screen_space.h"

namespace prismark::screen_space {

// Makes one effect's passes and images under its name.
struct Workshop {
  // The source is the defines, the effect's header and the body.
  bool MakePass(gfx::ComputePass& pass, std::string_view name, std::string_view body,
                std::string_view defines = {}, std::vector<gfx::NamedSampler> samplers = {}) const;
  gfx::PassDesc Describe(std::string_view name, std::string_view body,
                         std::string_view defines = {}) const;
  // One that compute passes read and write.
  bool MakeImage(gfx::Ref<gfx::Texture>& image, std::string_view name, gfx::Format format,
                 uint32_t width, uint32_t height, uint32_t levels = 1) const;

  gfx::RenderDevice* device = nullptr;
  std::string_view prefix;
  // Declares the constant block and all that common.glsl offers.
  std::string_view header;
  gfx::Ref<gfx::Buffer> constants;
};

inline bool HasSize(const gfx::Texture* image, uint32_t width, uint32_t height) {
  return image && image->width() == width && image->height() == height;
}

// An image of five levels, with a view for writing each.
struct Pyramid {
  bool Make(const Workshop& workshop, std::string_view name, gfx::Format format,
            const WorkingArea& area);

  gfx::Ref<gfx::Texture> image;
  std::array<gfx::Ref<gfx::TextureView>, kLevels> levels;
};

// The scene's shape as its depth target tells it, at an effect's working resolution: stored depth,
// view depth with four reduced levels, and normals. Renderer thread only.
class SceneGeometry {
 public:
  bool Initialize(const Workshop& workshop);
  bool MakeImages(const Workshop& workshop, const WorkingArea& area);
  // The workshop's constants must have been written.
  bool Build(gfx::Context* context, gfx::Texture* depth, const WorkingArea& area);
  // Lets go of the depth target.
  void ReleaseBindings();

  gfx::Texture* stored_depth() const { return stored_depth_; }
  gfx::Texture* view_depth() const { return view_depth_.image; }
  gfx::TextureView* finest_view_depth() const { return finest_view_depth_; }
  gfx::Texture* normals() const { return normals_; }

 private:
  gfx::ComputePass prepare_pass_, prefilter_pass_, normals_pass_;
  gfx::Ref<gfx::Texture> stored_depth_, normals_;
  Pyramid view_depth_;
  gfx::Ref<gfx::TextureView> finest_view_depth_;
};

}  // namespace prismark::screen_space
