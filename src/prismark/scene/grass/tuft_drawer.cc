/*
 * Draws the tufts that the instance and argument buffers list, by indirect draws into the scene's
 * targets. Initialize prepares a pipeline description and the binding; DrawPass completes the
 * description for the target formats and depth comparison it is asked for, and keeps the result.
 * Draw takes such a pair of pipelines and repeats both lists for each depth partition. It must
 * follow a successful Initialize, as it uses the binding and the buffers stored there.
 */
#include "prismark/scene/grass/tuft_drawer.h"

#include "prismark/scene/grass/shaders.h"
#include "qor/logging/log.h"

namespace prismark::grass {

bool TuftDrawer::Initialize(gfx::RenderDevice* device, const Buffers& buffers) {
  using enum gfx::BlendFactor;
  device_ = device;
  // Only the address is kept: the buffers must outlive the drawer.
  buffers_ = &buffers;
  gfx::SamplerDesc plant_sampler = gfx::kLinearClamp;
  // Cut to the device's limit, which holds a software driver, that can take seconds over one card
  // seen edge-on, to none.
  plant_sampler.max_anisotropy = 4;
  desc_ = {.name = "Prismark grass draw",
           .vertex_shader =
               CompileShader(device, "Prismark grass VS", gfx::ShaderStage::kVertex, {kGrassVert}),
           .pixel_shader =
               CompileShader(device, "Prismark grass PS", gfx::ShaderStage::kPixel, {kGrassFrag}),
           .raster = {.scissor_test = true},
           .samplers = {{"g_plants", plant_sampler}}};
  // Blends by the shader's alpha but writes colour alone, so the target's own alpha survives.
  desc_.blend[0] = {.enable = true,
                    .src_color = kSrcAlpha,
                    .dst_color = kOneMinusSrcAlpha,
                    .write_mask = gfx::kWriteRgb};
  if (!desc_.vertex_shader || !desc_.pixel_shader) return false;
  binding_ =
      device->CreateBinding(desc_.name, desc_.vertex_shader, desc_.pixel_shader, desc_.samplers);
  // Stands in for the pictures, so that the binding is complete before SetPlants is called.
  const auto no_plants = device->CreateTexture({.name = "Prismark grass plants (none yet)",
                                                .type = gfx::TextureType::k2DArray,
                                                .width = 1,
                                                .height = 1,
                                                .format = gfx::Format::RGBA8_UNORM});
  return binding_ && no_plants && binding_->Set("GrassConstants", buffers.constants) &&
         binding_->Set("GrassInstances", buffers.instances) && binding_->Set("g_plants", no_plants);
}

const TuftDrawer::Pipelines* TuftDrawer::DrawPass(gfx::Format color, gfx::Format depth,
                                                  gfx::CompareFunction function) {
  // The entry is made before its pipelines and stays if they fail, so a failing combination is
  // tried and logged once, then answered with null. The pointer returned stays good while other
  // entries are added, since a map does not move its elements.
  const auto [entry, is_new] = passes_.try_emplace({color, depth, function});
  Pipelines& pipelines = entry->second;
  for (uint32_t list = 0; is_new && list < pipelines.size(); ++list) {
    desc_.targets = {.color = {color}, .depth = depth};
    // List 0, the whole tufts, writes depth; list 1 is only tested against it.
    desc_.depth_stencil = {
        .depth_test = true, .depth_write = list == 0, .depth_function = function};
    pipelines[list] = device_->CreateGraphicsPipeline(desc_);
  }
  if (pipelines[0] && pipelines[1]) return &pipelines;
  if (is_new)
    QOR_LOG_ERROR("[prismark] grass prototype: no draw pipeline for formats {} {}", color, depth);
  return nullptr;
}

// Takes the constants by value, because each partition puts its own view into them.
void TuftDrawer::Draw(gfx::Context* context, const Pipelines& pipelines,
                      const TerrainFrame& terrain, GrassConstants constants) {
  for (const auto& partition : std::span(terrain.partitions).first(terrain.partition_count)) {
    constants.SetView(partition.view);
    // Without this write the draws would use the view of the partition before, so the rest is
    // given up.
    if (!context->WriteBuffer(buffers_->constants, constants)) return;
    context->SetViewports(partition.view.viewport);
    context->SetScissorRects(partition.view.scissor);
    // The whole tufts come first: the fading ones blend with the colour already in the target.
    for (uint32_t list = 0; list < pipelines.size(); ++list) {
      context->SetPipelineState(pipelines[list]);
      context->CommitShaderResources(binding_);
      context->DrawIndirect(buffers_->draw_arguments, list * Buffers::kDrawRecordBytes);
    }
  }
}

}  // namespace prismark::grass
