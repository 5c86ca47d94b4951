#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "prismark/gfx/context.h"

// An effect is its shader and a few lines:
//
//   constants_ = device->CreateConstantBuffer("Prismark blur constants", sizeof(BlurConstants));
//   blur_.Initialize(device, {.name = "Prismark blur", .source = {kCommonGlsl, kBlurGlsl},
//                             .constants = constants_, .samplers = {{"g_color", kLinearClamp}}});
//   ...
//   context->WriteBuffer(constants_, BlurConstants{...});
//   blur_.Draw(context, output->target_view(), {{"g_color", input}});
namespace prismark::gfx {

// Joins the pieces, of which only the first may name a version, and compiles them.
Ref<Shader> CompileShader(RenderDevice* device, const std::string& name, ShaderStage stage,
                          std::span<const std::string_view> source);
inline Ref<Shader> CompileShader(RenderDevice* device, const std::string& name, ShaderStage stage,
                                 std::initializer_list<std::string_view> source) {
  return CompileShader(device, name, stage, std::span(source));
}

// The vertex shader of full-screen passes: one triangle over the viewport, with `vec2 uv` at
// location 0 running from (0, 0) at the top left to (1, 1) at the bottom right.
std::string_view FullScreenVertexGlsl();

struct PassDesc {
  std::string name{};
  std::vector<std::string_view> source{};  // Of the pixel or compute shader.
  Buffer* constants = nullptr;             // Given to every uniform block.
  std::vector<NamedSampler> samplers{};
  // Full-screen passes only.
  BlendState blend{};
  DepthStencilState depth_stencil{};
  // Called once for each set of target formats that gets no pipeline.
  std::function<void(const TargetFormats&)> on_no_pipeline{};
  bool retry_pipelines = false;  // Such formats are tried again at each use.
  // Of the shader objects, full-screen passes only. When empty, the pixel shader takes the pass's
  // name and the vertex shader is the one that all passes share.
  std::string vertex_shader_name{}, pixel_shader_name{};
};

struct PassInput {
  std::string_view name;
  Bindable value;
};
// Inputs stay set until they are replaced. Names that the shader does not use are skipped.
using PassInputs = std::initializer_list<PassInput>;

// What both kinds of pass share. Renderer thread only.
class Pass {
 public:
  explicit operator bool() const { return binding_ != nullptr; }

  // False when the pass is not made or a value does not fit its variable.
  bool Set(PassInputs inputs);
  // Lets go of the textures that are set, so that they can be freed.
  void ReleaseTextures();
  Binding* binding() const { return binding_; }

 protected:
  void Adopt(Ref<Binding> binding, Buffer* constants);

 private:
  Ref<Binding> binding_;
};

class ComputePass : public Pass {
 public:
  bool Initialize(RenderDevice* device, const PassDesc& desc);

  // False when nothing was dispatched.
  bool Dispatch(Context* context, PassInputs inputs, uint32_t groups_x, uint32_t groups_y = 1,
                uint32_t groups_z = 1);
  bool DispatchIndirect(Context* context, PassInputs inputs, Buffer* arguments,
                        uint64_t offset = 0);

 private:
  bool Select(Context* context, PassInputs inputs);

  Ref<Pipeline> pipeline_;
};

// Makes a pipeline for each set of target formats that it meets; a failure is remembered.
class FullScreenPass : public Pass {
 public:
  bool Initialize(RenderDevice* device, const PassDesc& desc);

  // Makes the pipeline ahead of the first draw; false when there is none for these formats.
  bool Prepare(const TargetFormats& formats) { return GetPipeline(formats) != nullptr; }

  // Draws over a render-target or depth-stencil view, or over `area` of it; false when nothing was
  // drawn. Leaves the context's targets, pipeline, viewport and scissor set to its own.
  bool Draw(Context* context, TextureView* target, PassInputs inputs = {},
            std::optional<Rect> area = {});
  bool Draw(Context* context, std::span<TextureView* const> colors, TextureView* depth,
            PassInputs inputs = {}, std::optional<Rect> area = {});

 private:
  Pipeline* GetPipeline(const TargetFormats& formats);

  Ref<RenderDevice> device_;
  GraphicsPipelineDesc desc_;
  std::function<void(const TargetFormats&)> on_no_pipeline_;
  bool retry_pipelines_ = false;
  std::vector<std::pair<TargetFormats, Ref<Pipeline>>> pipelines_;
};

// A 2D texture of one level that follows the size and format of a picture.
struct PictureDesc {
  std::string_view name;
  uint32_t width, height;
  Format format;
  Bind bind = Bind::kShaderResource | Bind::kRenderTarget;
};

// Keeps `texture` when it has this size and format. Otherwise makes it anew, or null when that
// fails, and gives true.
bool RenewPicture(RenderDevice* device, Ref<Texture>& texture, const PictureDesc& desc);

}  // namespace prismark::gfx
