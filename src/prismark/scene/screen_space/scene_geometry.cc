/*
 * Creates the compute passes and images for a scene's depth and normals and fills them each frame.
 * Workshop puts an effect's name and shader header on whatever it makes; Initialize uses it for
 * the three passes and MakeImages for their outputs. Both must have succeeded before Build, which
 * runs prepare first because prefilter and normals read the stored depth it writes.
 */
#include "prismark/scene/screen_space/scene_geometry.h"

#include <fmt/format.h>

#include "prismark/post/make_pass.h"
#include "prismark/scene/screen_space/shaders.h"

namespace prismark::screen_space {

gfx::PassDesc Workshop::Describe(std::string_view name, std::string_view body,
                                 std::string_view defines) const {
  // The order of the sources matters: GLSL wants the version first, and the defines must precede
  // the header and body that may test them.
  return {.name = fmt::format("{} {}", prefix, name),
          .source = {"#version 450", defines, header, body},
          .constants = constants};
}

bool Workshop::MakePass(gfx::ComputePass& pass, std::string_view name, std::string_view body,
                        std::string_view defines, std::vector<gfx::NamedSampler> samplers) const {
  gfx::PassDesc desc = Describe(name, body, defines);
  desc.samplers = std::move(samplers);
  // Qualified because the member function hides the free one of the same name.
  return prismark::MakePass(device, pass, desc);
}

bool Workshop::MakeImage(gfx::Ref<gfx::Texture>& image, std::string_view name, gfx::Format format,
                         uint32_t width, uint32_t height, uint32_t levels) const {
  image = device->CreateTexture({.name = fmt::format("{} {}", prefix, name),
                                 .width = width,
                                 .height = height,
                                 .mip_levels = levels,
                                 .format = format,
                                 .bind = gfx::Bind::kShaderResource | gfx::Bind::kUnorderedAccess});
  return image != nullptr;
}

bool Pyramid::Make(const Workshop& workshop, std::string_view name, gfx::Format format,
                   const WorkingArea& area) {
  // The padded sides are multiples of 16, so four halvings leave no remainder: 1088 rows become
  // 544, 272, 136 and 68.
  if (!workshop.MakeImage(image, name, format, area.padded_width, area.padded_height, kLevels)) {
    return false;
  }
  for (uint32_t level = 0; level < kLevels; ++level) {
    levels[level] =
        image->CreateView({.type = gfx::ViewType::kUnorderedAccess, .first_mip = level});
    // A failure here leaves the image and the earlier views in place, so the caller has to go by
    // the result and not by whether `image` is set.
    if (!levels[level]) return false;
  }
  return true;
}

bool SceneGeometry::Initialize(const Workshop& workshop) {
  return workshop.MakePass(prepare_pass_, "prepare", kPrepareComp) &&
         workshop.MakePass(prefilter_pass_, "prefilter", kPrefilterComp) &&
         workshop.MakePass(normals_pass_, "normals", kNormalsComp);
}

bool SceneGeometry::MakeImages(const Workshop& workshop, const WorkingArea& area) {
  using enum gfx::Format;
  const uint32_t width = area.padded_width, height = area.padded_height;
  if (!workshop.MakeImage(stored_depth_, "stored depth", R32_FLOAT, width, height) ||
      !view_depth_.Make(workshop, "view depth", R32_FLOAT, area) ||
      !workshop.MakeImage(normals_, "normals", R32_UINT, width, height)) {
    return false;
  }
  // A view of a single level, for passes that read full view depth and have no use for the reduced
  // ones.
  finest_view_depth_ = view_depth_.image->CreateView({.mip_count = 1});
  return finest_view_depth_ != nullptr;
}

// Stops at the first pass that fails, leaving later images with their old contents. Prepare and
// normals run one group for 8 x 8 pixels. Prefilter writes all five levels at once and runs one
// for 16 x 16, hence half the groups each way: for 1920 x 1088 that is 240 x 136 against 120 x 68.
// The padding to 16 makes the halving exact.
bool SceneGeometry::Build(gfx::Context* context, gfx::Texture* depth, const WorkingArea& area) {
  return prepare_pass_.Dispatch(context,
                                {{"g_srcSceneDepth", depth}, {"g_outRawDepth", stored_depth_}},
                                area.groups_x(), area.groups_y()) &&
         prefilter_pass_.Dispatch(context,
                                  {{"g_srcRawDepth", stored_depth_},
                                   {"g_outWorkingDepthMIP0", view_depth_.levels[0]},
                                   {"g_outWorkingDepthMIP1", view_depth_.levels[1]},
                                   {"g_outWorkingDepthMIP2", view_depth_.levels[2]},
                                   {"g_outWorkingDepthMIP3", view_depth_.levels[3]},
                                   {"g_outWorkingDepthMIP4", view_depth_.levels[4]}},
                                  area.groups_x() / 2, area.groups_y() / 2) &&
         normals_pass_.Dispatch(context,
                                {{"g_srcRawDepth", stored_depth_}, {"g_outNormalmap", normals_}},
                                area.groups_x(), area.groups_y());
}

void SceneGeometry::ReleaseBindings() {
  // Prepare alone holds the outside depth target; the other two hold this object's own images and
  // are bound again by the next Build.
  for (gfx::Pass* pass : {&prepare_pass_, &prefilter_pass_, &normals_pass_})
    pass->ReleaseTextures();
}

}  // namespace prismark::screen_space
