// Conservative morphological antialiasing in compute passes. No count ever comes back to the CPU:
// the GPU sizes its own dispatches. cmaa_common.glsl describes the lists.

#include <algorithm>

#include "prismark/post/antialiasing.h"
#include "prismark/post/make_pass.h"
#include "prismark/post/shaders.h"
#include "qor/base/bits.h"

namespace prismark {
namespace {

// One pass writes these resources and a later one reads them, which takes both kinds of binding.
constexpr gfx::Bind kStorage = gfx::Bind::kUnorderedAccess | gfx::Bind::kShaderResource;
constexpr uint32_t kControlWords = 16;
constexpr uint32_t kItemWords = 3;
// The edge pass is dispatched with one group for each square of this side: 1920x1080 takes 69x39
// groups, rounded up so that the right and bottom borders are covered.
constexpr uint32_t kEdgeGroupPixels = 28;

// The padding brings the struct to 32 bytes, a multiple of the 16 that constant buffers are laid
// out in.
struct CmaaConstants {
  uint32_t width, height;
  uint32_t candidates_max, items_max, locations_max;
  float threshold;
  uint32_t padding[2];
};

// Used both to size the buffers and to tell the shaders their limits, so the two cannot drift
// apart. For 1920x1080 it gives 518400 candidates, 1036800 items and 345600 locations. The lower
// bound of 1 keeps a tiny picture from asking for empty buffers.
CmaaConstants ConstantsFor(const gfx::Texture& picture, float threshold = 0) {
  const uint32_t pixels = picture.width() * picture.height();
  return {.width = picture.width(),
          .height = picture.height(),
          .candidates_max = std::max(pixels / 4, 1u),
          .items_max = std::max(pixels / 2, 1u),
          .locations_max = std::max((pixels + 3) / 6, 1u),
          .threshold = threshold};
}

gfx::Ref<gfx::Buffer> CreateWords(gfx::RenderDevice* device, const char* name, uint64_t words,
                                  gfx::Bind bind = kStorage) {
  return device->CreateBuffer({name, words * sizeof(uint32_t), bind});
}

}  // namespace

// Binds the counters and the indirect arguments once, at creation, because they do not depend on
// the picture's size. Both buffers and the constants must exist by then.
bool Antialiasing::CreateCompute(gfx::ComputePass& pass, const char* name,
                                 std::string_view source) {
  return MakePass(device_, pass, {name, {source}, passes_.cmaa_constants}) &&
         pass.Set({{"CmaaControl", passes_.cmaa_control}, {"CmaaArgs", passes_.cmaa_arguments}});
}

bool Antialiasing::CreateCmaaPasses() {
  Passes& made = passes_;
  made.cmaa_constants =
      device_->CreateConstantBuffer("Prismark CMAA constants", sizeof(CmaaConstants));
  made.cmaa_control = CreateWords(device_, "Prismark CMAA counters", kControlWords);
  // The GPU writes this buffer as storage and then reads it as dispatch arguments, hence the
  // additional bind.
  made.cmaa_arguments = CreateWords(device_, "Prismark CMAA indirect arguments", 4,
                                    kStorage | gfx::Bind::kIndirectArguments);
  // The buffers are tested first because `CreateCompute` binds them. The chain stops at the first
  // failure, and `Initialize` then turns the mode off.
  return made.cmaa_constants && made.cmaa_control && made.cmaa_arguments &&
         CreateCompute(made.cmaa_edges, "Prismark CMAA edges", kCmaaEdgesComp) &&
         CreateCompute(made.cmaa_dispatch_size, "Prismark CMAA arguments", kCmaaArgumentsComp) &&
         CreateCompute(made.cmaa_candidates, "Prismark CMAA candidates", kCmaaCandidatesComp) &&
         CreateCompute(made.cmaa_apply, "Prismark CMAA apply", kCmaaApplyComp) &&
         CreatePass(made.output, "Prismark CMAA output", {kCmaaOutputFrag});
}

bool Antialiasing::CreateCmaaTextures(Textures& set) {
  const CmaaConstants sizes = ConstantsFor(*set.input);
  const uint32_t quads_x = qor::DivRoundUp(sizes.width, 2);
  const uint32_t quads_y = qor::DivRoundUp(sizes.height, 2);
  // One texel serves two neighbouring pixels of a row, so the width is halved, rounding up, and
  // the height is kept: 1921x1080 needs 961x1080.
  gfx::RenewPicture(device_, set.edges,
                    {"Prismark CMAA edges", quads_x, sizes.height, gfx::Format::R8_UINT, kStorage});
  gfx::RenewPicture(
      device_, set.list_heads,
      {"Prismark CMAA list heads", quads_x, quads_y, gfx::Format::R32_UINT, kStorage});
  // Also a render target, since `ApplyCmaa` clears it through its target view.
  gfx::RenewPicture(device_, set.changed_pixels,
                    {"Prismark CMAA changed pixels", sizes.width, sizes.height,
                     gfx::Format::RGBA16_FLOAT, kStorage | gfx::Bind::kRenderTarget});
  set.candidates = CreateWords(device_, "Prismark CMAA candidates", sizes.candidates_max);
  // Each item takes three words. Widening before the multiplication keeps the product from
  // wrapping at 32 bits.
  set.items =
      CreateWords(device_, "Prismark CMAA blend items", uint64_t{sizes.items_max} * kItemWords);
  set.locations = CreateWords(device_, "Prismark CMAA blend places", sizes.locations_max);
  return set.edges && set.list_heads && set.changed_pixels && set.candidates && set.items &&
         set.locations;
}

bool Antialiasing::ApplyCmaa(gfx::Context* context, const Textures& set, float threshold) {
  const CmaaConstants constants = ConstantsFor(*set.input, threshold);
  if (!context->WriteBuffer(passes_.cmaa_constants, constants)) return false;
  // The texture is kept from one picture to the next, and the output pass reads it. Without the
  // clear, pixels changed last time would show up again.
  context->ClearRenderTarget(set.changed_pixels->target_view(), {});
  // Each pass takes those that its shader names.
  const gfx::PassInputs inputs{{"g_color", set.input},
                               {"g_edges", set.edges},
                               {"g_heads", set.list_heads},
                               {"g_resolved", set.changed_pixels},
                               {"CmaaCandidates", set.candidates},
                               {"CmaaItems", set.items},
                               {"CmaaLocations", set.locations}};
  // The order matters: one argument buffer serves both indirect dispatches, so
  // `cmaa_dispatch_size` has to run right before each of them, with 2x1 groups for the candidates
  // and 1x2 for the apply pass. A failure anywhere ends the chain, and `Apply` then leaves the
  // target as it was.
  return passes_.cmaa_edges.Dispatch(context, inputs,
                                     qor::DivRoundUp(constants.width, kEdgeGroupPixels),
                                     qor::DivRoundUp(constants.height, kEdgeGroupPixels)) &&
         passes_.cmaa_dispatch_size.Dispatch(context, {}, 2, 1) &&
         passes_.cmaa_candidates.DispatchIndirect(context, inputs, passes_.cmaa_arguments) &&
         passes_.cmaa_dispatch_size.Dispatch(context, {}, 1, 2) &&
         passes_.cmaa_apply.DispatchIndirect(context, inputs, passes_.cmaa_arguments) &&
         passes_.output.Set({{"resolvedTex", set.changed_pixels}});
}

}  // namespace prismark
