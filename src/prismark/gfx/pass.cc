/*
 * Runs shader passes whose inputs are set by name: compute dispatches and full-screen draws.
 * `Initialize` compiles the shaders and hands a binding to `Adopt`; after that each dispatch or
 * draw sets its inputs, selects a pipeline, commits the binding and records the command. A compute
 * pass has one pipeline, while a full-screen pass keeps one for each set of target formats it has
 * met. `RenewPicture` stands apart and replaces a texture whose size or format no longer fits.
 */
#include "prismark/gfx/pass.h"

#include <algorithm>

#include "prismark/gfx/glsl.h"
#include "prismark/gfx/shaders.h"

namespace prismark::gfx {

Ref<Shader> CompileShader(RenderDevice* device, const std::string& name, ShaderStage stage,
                          std::span<const std::string_view> source) {
  // The stage is cast from one enum to the other below, so their values must agree.
  static_assert(static_cast<int>(ShaderStage::kPixel) == static_cast<int>(GlslStage::Pixel) &&
                static_cast<int>(ShaderStage::kCompute) == static_cast<int>(GlslStage::Compute));
  std::string text;
  // The added newline keeps a piece's last line from running into the next piece, where a
  // directive such as `#define` must start its own line.
  for (const std::string_view piece : source) text.append(piece).push_back('\n');
  return device->CreateShader(name, stage,
                              CompileGlsl(static_cast<GlslStage>(stage), text, name.c_str()));
}

std::string_view FullScreenVertexGlsl() { return kFullScreenVert; }

// The one constant buffer goes into every uniform block that the binding has. With no buffer
// given, the variables stay as they are.
void Pass::Adopt(Ref<Binding> binding, Buffer* constants) {
  binding_ = std::move(binding);
  if (!binding_ || !constants) return;
  for (Variable& variable : binding_->variables()) {
    if (variable.resource().type == VariableType::kUniformBlock) variable.Set(constants);
  }
}

// Stops at the first input that cannot be set, and those before it stay set. An empty list
// succeeds as long as there is a binding.
bool Pass::Set(PassInputs inputs) {
  return binding_ && std::ranges::all_of(inputs, [this](const PassInput& input) {
           return binding_->Set(input.name, input.value);
         });
}

// Clears texture views only, so the constants from `Adopt` stay bound. The next use must pass its
// textures again.
void Pass::ReleaseTextures() {
  if (!binding_) return;
  for (Variable& variable : binding_->variables()) {
    const Object* value = variable.Get();
    if (value && value->kind() == ObjectKind::kTextureView) variable.Set(nullptr);
  }
}

bool ComputePass::Initialize(RenderDevice* device, const PassDesc& desc) {
  *this = {};
  // Each step runs only if the one before it gave a result. The pass was reset first, so a failure
  // leaves nothing of an earlier setup behind.
  const Ref<Shader> shader = CompileShader(device, desc.name, ShaderStage::kCompute, desc.source);
  if (shader) pipeline_ = device->CreateComputePipeline({desc.name, shader, desc.samplers});
  if (pipeline_) Adopt(pipeline_->CreateBinding(), desc.constants);
  return static_cast<bool>(*this);
}

bool ComputePass::Select(Context* context, PassInputs inputs) {
  // Inputs come first, so a failure returns before the context is touched, and the commit sees the
  // new values.
  if (!Set(inputs)) return false;
  context->SetPipelineState(pipeline_);
  context->CommitShaderResources(binding());
  return true;
}

bool ComputePass::Dispatch(Context* context, PassInputs inputs, uint32_t groups_x,
                           uint32_t groups_y, uint32_t groups_z) {
  return Select(context, inputs) && context->Dispatch(groups_x, groups_y, groups_z);
}

bool ComputePass::DispatchIndirect(Context* context, PassInputs inputs, Buffer* arguments,
                                   uint64_t offset) {
  return Select(context, inputs) && context->DispatchIndirect(arguments, offset);
}

bool FullScreenPass::Initialize(RenderDevice* device, const PassDesc& desc) {
  // The vertex shader is the same for every full-screen pass, so its words are compiled once and
  // shared.
  static const std::vector<uint32_t> vertex_words =
      CompileGlsl(GlslStage::Vertex, FullScreenVertexGlsl(), "full-screen VS");
  *this = {};
  device_ = device;
  on_no_pipeline_ = desc.on_no_pipeline;
  retry_pipelines_ = desc.retry_pipelines;
  const auto name_or = [](const std::string& name, const std::string& otherwise) {
    return name.empty() ? otherwise : name;
  };
  // Kept as a template: `GetPipeline` later changes only `targets` before making each pipeline.
  desc_ = {
      .name = desc.name,
      .vertex_shader =
          device->CreateShader(name_or(desc.vertex_shader_name, "Prismark full-screen VS"),
                               ShaderStage::kVertex, vertex_words),
      .pixel_shader = CompileShader(device, name_or(desc.pixel_shader_name, desc.name),
                                    ShaderStage::kPixel, desc.source),
      .raster = {.scissor_test = true},
      .depth_stencil = desc.depth_stencil,
      .samplers = desc.samplers,
  };
  desc_.blend.fill(desc.blend);
  if (!desc_.vertex_shader || !desc_.pixel_shader) return false;
  // Made from the shaders, not from a pipeline, because target formats are unknown until the first
  // draw. The one binding then serves every pipeline of the pass.
  Adopt(device->CreateBinding(desc.name, desc_.vertex_shader, desc_.pixel_shader, desc.samplers),
        desc.constants);
  return static_cast<bool>(*this);
}

// Searches the pipelines made so far and makes one for formats not seen before. A failure is
// stored as null, so later draws with those formats fail quickly unless `retry_pipelines_` asks
// for another attempt. `on_no_pipeline_` is called at the first failure for a set of formats, not
// at retries.
Pipeline* FullScreenPass::GetPipeline(const TargetFormats& formats) {
  if (!*this) return nullptr;
  for (auto& [key, pipeline] : pipelines_) {
    if (key != formats) continue;
    if (!pipeline && retry_pipelines_) {
      desc_.targets = formats;
      pipeline = device_->CreateGraphicsPipeline(desc_);
    }
    return pipeline;
  }
  desc_.targets = formats;
  Pipeline* made = pipelines_.emplace_back(formats, device_->CreateGraphicsPipeline(desc_)).second;
  if (!made && on_no_pipeline_) on_no_pipeline_(formats);
  return made;
}

bool FullScreenPass::Draw(Context* context, TextureView* target, PassInputs inputs,
                          std::optional<Rect> area) {
  // A null target takes the colour path, where the other `Draw` finds no view and returns false.
  if (target && target->desc().type == ViewType::kDepthStencil) {
    return Draw(context, {}, target, inputs, area);
  }
  return Draw(context, {&target, 1}, nullptr, inputs, area);
}

bool FullScreenPass::Draw(Context* context, std::span<TextureView* const> colors,
                          TextureView* depth, PassInputs inputs, std::optional<Rect> area) {
  TargetFormats formats;
  // Gives the sample count and the default area. The last colour view wins over the depth view, so
  // all views of a draw should agree in size and samples.
  const TextureView* any = depth;
  if (depth) formats.depth = depth->format();
  for (size_t i = 0; i < std::min<size_t>(colors.size(), kMaxRenderTargets); ++i) {
    // An empty slot keeps its default format, and the colours after it keep their slot numbers.
    if (!colors[i]) continue;
    formats.color[i] = colors[i]->format();
    any = colors[i];
  }
  if (!any) return false;
  formats.samples = static_cast<uint16_t>(any->texture()->desc().samples);
  Pipeline* pipeline = GetPipeline(formats);
  // Everything that can fail before the draw itself is done by here, so returning false leaves the
  // context's state as it was.
  if (!pipeline || !Set(inputs)) return false;

  const Rect rect = area.value_or(Rect{0, 0, any->width(), any->height()});
  context->SetRenderTargets(colors, depth);
  context->SetViewports({static_cast<float>(rect.x), static_cast<float>(rect.y),
                         static_cast<float>(rect.width), static_cast<float>(rect.height)});
  context->SetScissorRects(rect);
  context->SetPipelineState(pipeline);
  context->CommitShaderResources(binding());
  return context->Draw(3);
}

// True means that the old texture is gone, so views and contents taken from it must be renewed. It
// is also returned if creation gave null, so check `texture` as well. A change of `bind` or `name`
// alone does not renew.
bool RenewPicture(RenderDevice* device, Ref<Texture>& texture, const PictureDesc& desc) {
  if (texture && texture->width() == desc.width && texture->height() == desc.height &&
      texture->format() == desc.format) {
    return false;
  }
  // Dropping the old reference first means that this function does not hold both textures at once.
  texture = nullptr;
  texture = device->CreateTexture({.name = std::string(desc.name),
                                   .width = desc.width,
                                   .height = desc.height,
                                   .format = desc.format,
                                   .bind = desc.bind});
  return true;
}

}  // namespace prismark::gfx
