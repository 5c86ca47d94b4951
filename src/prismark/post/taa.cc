/*
 * Blends the current frame with a stored history in one full-screen draw, then copies the result
 * back as the history of the next frame. Load has to succeed before Dispatch, which reuses its
 * constant buffer and pass. The history is made on demand to fit the output, and a new one is
 * flagged to the shader in the constants.
 */
#include "prismark/post/taa.h"

#include "prismark/post/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// `size` is the output's width and height, then one over each. Only the first of `params` is set:
// 1 when the history must not be used, else 0.
struct TaaConstants {
  std::array<float, 4> size;
  std::array<float, 4> params;
};

void LogNoPipeline(const gfx::TargetFormats& formats) {
  QOR_LOG_ERROR("[prismark] TAA: no pipeline for the format {}", formats.color[0]);
}

}  // namespace

bool Taa::Load(gfx::RenderDevice* device) {
  device_ = device;
  constants_ = device->CreateConstantBuffer("Prismark TAA constants", sizeof(TaaConstants));
  if (constants_ && pass_.Initialize(device, {.name = "Prismark TAA",
                                              .source = {kTaaFrag},
                                              .constants = constants_,
                                              .samplers = {{"historyTex", gfx::kLinearClamp}},
                                              .on_no_pipeline = LogNoPipeline,
                                              .vertex_shader_name = "Prismark TAA VS",
                                              .pixel_shader_name = "Prismark TAA PS"})) {
    return true;
  }
  QOR_LOG_ERROR("[prismark] TAA: its pass could not be set up");
  return false;
}

bool Taa::Dispatch(gfx::Context* context, const Fsr::Inputs& inputs) {
  gfx::Texture* output = inputs.output;
  if (!inputs.color || !inputs.motion || !output || !pass_.Prepare({.color = {output->format()}})) {
    return false;
  }
  // Same size and format as the output, since it is filled by a plain texture copy. A new history
  // holds no earlier frame, so `fresh` has the same effect as a requested reset.
  const bool fresh = gfx::RenewPicture(device_, history_,
                                       {"Prismark TAA history", output->width(), output->height(),
                                        output->format(), gfx::Bind::kShaderResource});
  if (!history_) return false;
  if (fresh) {
    QOR_LOG_INFO("[prismark] TAA: {}x{}, its history made", output->width(), output->height());
  }

  const auto width = static_cast<float>(output->width());
  const auto height = static_cast<float>(output->height());
  const TaaConstants constants{.size = {width, height, 1 / width, 1 / height},
                               .params = {static_cast<float>(fresh || inputs.reset)}};
  if (!context->WriteBuffer(constants_, constants) ||
      !pass_.Draw(
          context, output->target_view(),
          {{"colorTex", inputs.color}, {"historyTex", history_}, {"motionTex", inputs.motion}})) {
    return false;
  }
  // The output is still bound as the render target and has to be released before it is copied
  // from.
  context->SetRenderTargets({});
  // Reached only after a successful draw, so a failed one leaves the previous history in place.
  context->CopyTexture(output, history_);
  return true;
}

}  // namespace prismark
