/*
 * Puts test pictures on a device that runs under validation, and brings textures and buffers back
 * as plain bytes. Float pictures pass through Convert, a full-screen draw in which the GPU
 * translates between the tested format and RGBA32_FLOAT. Reads end in a staging resource: copy,
 * wait for idle, map, and copy the bytes out. Messages of the device come in through a callback
 * that collects its errors until a test takes them or the destructor reports them.
 */
#include "tests/support/gfx/gfx_test.h"

#include <stb/stb_image_write.h>

#include "qor/logging/log.h"
#include "tests/support/newer_driver.h"

namespace test {
namespace {

// Every program whose devices run under validation runs under the newest layer, on either driver.
[[maybe_unused]] const bool kUnderTheNewestLayer = (RestartUnderTheNewestLayer(), true);

// Fetches the texel at the pixel's own position, without filtering or scaling, so source and
// target need the same size. The version line is missing because Convert puts it, and the DEPTH
// switch, in front.
constexpr std::string_view kConvertGlsl = R"(
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 color;
void main() {
  color = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
#ifdef DEPTH
  gl_FragDepth = color.r;
#endif
})";

}  // namespace

// In Gpu the order of the members destroys the passes and the context before messages_, so errors
// raised while those go away are still reported here.
GfxMessages::~GfxMessages() {
  for (const std::string& error : errors_) ADD_FAILURE() << "gfx: " << error;
}

void GfxMessages::Attach(gfx::DeviceDesc& desc) {
  desc.validation = true;
  // The callback keeps a pointer to this object. Validation messages go to layer_ without the
  // mutex, which guards errors_ alone.
  desc.on_message = [this](gfx::Severity severity, std::string_view message, std::string_view) {
    if (severity == gfx::Severity::kValidation) layer_.Take(message);
    if (severity != gfx::Severity::kError) return;
    const std::lock_guard lock(mutex_);
    errors_.emplace_back(message);
  };
}

std::vector<std::string> GfxMessages::TakeErrors() {
  const std::lock_guard lock(mutex_);
  // Leaves an empty list behind, so errors that were taken no longer fail the test in the
  // destructor.
  return std::exchange(errors_, {});
}

Gpu::Gpu() {
  gfx::DeviceDesc desc;
  // Must come before the device is made from the description, so that errors of a failed creation
  // are there for the fatal message.
  messages_.Attach(desc);
  context_ = gfx::Context::Create(gfx::RenderDevice::Create(desc));
  if (!context_) {
    qor::FatalError("no Vulkan device with validation: " + testing::PrintToString(TakeErrors()));
  }
}

gfx::Ref<gfx::Texture> Gpu::MakeTarget(uint32_t width, uint32_t height, gfx::Format format,
                                       gfx::Bind also) {
  // A depth format cannot be a colour target, so the format decides which of the two binds is
  // right.
  const gfx::Bind target = gfx::GetFormatInfo(format).depth_stencil() ? gfx::Bind::kDepthStencil
                                                                      : gfx::Bind::kRenderTarget;
  return device()->CreateTexture({.name = "Test texture",
                                  .width = width,
                                  .height = height,
                                  .format = format,
                                  .bind = gfx::Bind::kShaderResource | target | also});
}

void Gpu::Convert(gfx::TextureView* source, gfx::Texture* target) {
  const bool depth = target->is_depth();
  gfx::FullScreenPass& pass = depth ? to_depth_ : to_color_;
  if (!pass) {
    // Made at the first conversion of its kind and kept for later ones. Vulkan writes no depth
    // while the depth test is off, so a depth target turns on both.
    pass.Initialize(device(),
                    {.name = "Test conversion",
                     .source = {"#version 450", depth ? "#define DEPTH" : "", kConvertGlsl},
                     .depth_stencil = {.depth_test = depth, .depth_write = depth}});
  }
  EXPECT_TRUE(pass.Draw(context_, target->target_view(), {{"source", source}}));
  // The pass lives as long as the Gpu, so the source is let go here and not held until the next
  // conversion.
  pass.ReleaseTextures();
  context_->SetRenderTargets({});
}

gfx::Ref<gfx::Texture> Gpu::UploadFloats(const Image<Float4>& image, gfx::Format format,
                                         gfx::Bind also) {
  const auto texture = MakeTarget(image.width, image.height, format, also);
  // The uploaded texture is a temporary that lives to the end of this statement, so its view is
  // valid throughout Convert.
  Convert(Upload(image, gfx::Format::RGBA32_FLOAT)->shader_view(), texture);
  return texture;
}

Image<Float4> Gpu::ReadFloats(gfx::TextureView* view) {
  const auto floats = MakeTarget(view->width(), view->height(), gfx::Format::RGBA32_FLOAT);
  Convert(view, floats);
  return Read<Float4>(floats);
}

std::vector<uint8_t> Gpu::ReadBytes(gfx::Texture* texture, uint32_t mip, uint32_t layer) {
  const gfx::MipInfo level = gfx::GetMipInfo(texture->desc(), mip);
  // The staging texture has the size of the one level, not of the whole texture. A level deeper
  // than one slice needs a 3D texture to hold all its slices.
  const auto staging = device()->CreateTexture({
      .name = "Test read-back",
      .type = level.depth > 1 ? gfx::TextureType::k3D : gfx::TextureType::k2D,
      .width = level.width,
      .height = level.height,
      .depth_or_layers = level.depth,
      .format = texture->format(),
      .usage = gfx::Usage::kStaging,
  });
  context_->CopyTexture(texture, staging, {.mip = mip, .layer = layer});
  // The copy has to be finished on the GPU before its bytes are mapped.
  context_->WaitForIdle();
  const auto bytes = context_->MapForReading(staging.get()).bytes;
  return {bytes.begin(), bytes.end()};
}

void Gpu::ReadInto(gfx::Buffer* buffer, uint64_t offset, void* out, size_t size) {
  const auto staging = device()->CreateBuffer(
      {.name = "Test read-back", .size = size, .usage = gfx::Usage::kStaging});
  // The offset applies to the source only; the bytes land at the start of the staging buffer.
  context_->CopyBuffer(buffer, offset, staging, 0, size);
  context_->WaitForIdle();
  std::ranges::copy(context_->MapForReading(staging.get()), static_cast<uint8_t*>(out));
}

void Gpu::DumpPng(gfx::Texture* texture, const std::filesystem::path& path) {
  const auto picture = MakeTarget(texture->width(), texture->height());
  // The picture has 8 bits a channel, so values outside 0 to 1 are clamped in the PNG.
  Convert(texture->shader_view(), picture);
  WritePng(Read(picture), path);
}

void WritePng(const Image<Rgba8>& image, const std::filesystem::path& path) {
  // Four channels a texel; a stride of 0 tells stb that the rows are packed, 4 * width bytes each.
  EXPECT_TRUE(stbi_write_png(path.c_str(), image.width, image.height, 4, image.texels.data(), 0));
}

}  // namespace test
