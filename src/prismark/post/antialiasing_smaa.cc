// Subpixel morphological antialiasing: edges, then blend weights, then the blend.

#include <fmt/format.h>

#include "prismark/post/antialiasing.h"
#include "prismark/post/shaders.h"
#include "prismark/post/smaa_tables.h"

namespace prismark {
namespace {

// Used both to create the textures and to prepare the passes that draw to them. The two uses must
// name the same format, which these constants ensure.
constexpr gfx::Format kEdgesFormat = gfx::Format::RG8_UNORM;
constexpr gfx::Format kWeightsFormat = gfx::Format::RGBA8_UNORM;

struct PresetValues {
  float threshold;
  int search_steps;    // Of two pixels each.
  int diagonal_steps;  // 0: neither diagonals nor corners are recognised.
};
// Indexed by the value of `SmaaPreset`, so the rows must keep the enum's order. `kHigh` is 2 and
// takes the third row: threshold 0.1, 16 search steps, which reach 32 pixels, and 8 diagonal
// steps.
constexpr std::array kPresets{
    PresetValues{0.15f, 4, 0},
    PresetValues{0.1f, 8, 0},
    PresetValues{0.1f, 16, 8},
    PresetValues{0.05f, 32, 16},
};

// Has to be the first piece of the source, since GLSL wants `#version` ahead of all other code. As
// the values become macros, another preset needs new passes.
std::string Prologue(const PresetValues& preset) {
  return fmt::format(
      "#version 450\n#define THRESHOLD {}\n#define SEARCH_STEPS {}\n#define DIAGONAL_STEPS {}",
      preset.threshold, preset.search_steps, preset.diagonal_steps);
}

gfx::Ref<gfx::Texture> CreateLookupTexture(gfx::RenderDevice* device, const char* name,
                                           gfx::Format format, const SmaaTable& table) {
  return device->CreateTexture(
      {.name = name, .width = table.width, .height = table.height, .format = format},
      gfx::TextureData{table.bytes});
}

}  // namespace

bool Antialiasing::CreateSmaaPasses(SmaaPreset preset) {
  // These tables do not depend on the picture, so they are made once with the passes and not with
  // each set of textures.
  const auto area =
      CreateLookupTexture(device_, "Prismark SMAA area", gfx::Format::RG8_UNORM, SmaaAreaTable());
  const auto search = CreateLookupTexture(device_, "Prismark SMAA search", gfx::Format::R8_UNORM,
                                          SmaaSearchTable());
  const std::string prologue = Prologue(kPresets[static_cast<size_t>(preset)]);
  // The edge and weight passes draw to formats known here and can be prepared at once. The
  // blending pass draws to the caller's target, so `Apply` prepares it for that format.
  return area && search &&
         CreatePass(passes_.smaa_edges, "Prismark SMAA edges", {prologue, kSmaaEdgesFrag}) &&
         passes_.smaa_edges.Prepare({.color = {kEdgesFormat}}) &&
         CreatePass(passes_.smaa_weights, "Prismark SMAA weights", {prologue, kSmaaWeightsFrag},
                    {{"edgesTex", gfx::kLinearClamp}, {"areaTex", gfx::kLinearClamp}}) &&
         passes_.smaa_weights.Prepare({.color = {kWeightsFormat}}) &&
         passes_.smaa_weights.Set({{"areaTex", area}, {"searchTex", search}}) &&
         CreatePass(passes_.output, "Prismark SMAA blending", {kSmaaBlendFrag});
}

bool Antialiasing::CreateSmaaTextures(Textures& set) {
  const uint32_t width = set.input->width(), height = set.input->height();
  // Edges and weights have the input's full size. If either is missing, `CreateTextures` drops the
  // whole set.
  gfx::RenewPicture(device_, set.edges, {"Prismark SMAA edges", width, height, kEdgesFormat});
  gfx::RenewPicture(device_, set.weights, {"Prismark SMAA weights", width, height, kWeightsFormat});
  return set.edges && set.weights;
}

bool Antialiasing::ApplySmaa(gfx::Context* context, const Textures& set) {
  // Both passes discard the pixels without an edge, which are nearly all.
  context->ClearRenderTarget(set.edges->target_view(), {});
  context->ClearRenderTarget(set.weights->target_view(), {});
  // Each step reads what the one before it drew: edges from the colour, weights from the edges.
  // The blend itself is left to `Apply`, which draws the output pass with the weights bound here.
  // A false result skips that draw.
  return passes_.smaa_edges.Draw(context, set.edges->target_view(), {{"colorTex", set.input}}) &&
         passes_.smaa_weights.Draw(context, set.weights->target_view(),
                                   {{"edgesTex", set.edges}}) &&
         passes_.output.Set({{"blendTex", set.weights}});
}

}  // namespace prismark
