// The fixture of the renderer's tests: a headless device under synchronisation validation, with
// helpers that put pictures and buffers on it and read them back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "prismark/gfx/pass.h"
#include "tests/support/layer_messages.h"

namespace test {

namespace gfx = prismark::gfx;

using Rgba8 = std::array<uint8_t, 4>;
using Float4 = std::array<float, 4>;

// Rows run from the top.
template <typename Texel>
struct Image {
  Image(uint32_t width, uint32_t height, Texel fill = {})
      : width(width), height(height), texels(size_t{width} * height, fill) {}
  Image(uint32_t width, uint32_t height, const std::function<Texel(uint32_t, uint32_t)>& paint)
      : Image(width, height) {
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = paint(i % width, i / width);
  }

  Texel& at(uint32_t x, uint32_t y) { return texels.at(size_t{y} * width + x); }
  const Texel& at(uint32_t x, uint32_t y) const { return texels.at(size_t{y} * width + x); }
  bool operator==(const Image&) const = default;

  uint32_t width, height;
  std::vector<Texel> texels;
};

// Watches a device, which it must outlive. A validation message fails the test at once, but the
// layer's own timeouts, which are told; an error of the device layer fails it in the end unless
// the test has taken it.
class GfxMessages {
 public:
  ~GfxMessages();

  // Turns validation on and routes the messages here.
  void Attach(gfx::DeviceDesc& desc);
  std::vector<std::string> TakeErrors();

 private:
  LayerMessageWatch layer_;
  std::mutex mutex_;
  std::vector<std::string> errors_;
};

// The helpers that read wait for the GPU. Those that convert draw, and so replace the context's
// targets, pipeline and binding.
class Gpu {
 public:
  Gpu();
  // Helpers for a device that is made and watched elsewhere.
  explicit Gpu(gfx::Context* context) : context_(context) {}

  gfx::RenderDevice* device() const { return context_->device(); }
  gfx::Context* context() const { return context_; }
  std::vector<std::string> TakeErrors() { return messages_.TakeErrors(); }

  // A zeroed 2D texture that can be drawn to and sampled, and whatever `also` adds.
  gfx::Ref<gfx::Texture> MakeTarget(uint32_t width, uint32_t height,
                                    gfx::Format format = gfx::Format::RGBA8_UNORM,
                                    gfx::Bind also = gfx::Bind::kNone);
  // Such a texture with these very bytes.
  template <typename Texel>
  gfx::Ref<gfx::Texture> Upload(const Image<Texel>& image,
                                gfx::Format format = gfx::Format::RGBA8_UNORM,
                                gfx::Bind also = gfx::Bind::kNone) {
    const auto texture = MakeTarget(image.width, image.height, format, also);
    context_->UpdateTexture(texture, {}, gfx::TextureData{gfx::AsBytes(image.texels)});
    return texture;
  }
  // Such a texture with these values, converted by the GPU; a depth format takes the red ones.
  gfx::Ref<gfx::Texture> UploadFloats(const Image<Float4>& image, gfx::Format format,
                                      gfx::Bind also = gfx::Bind::kNone);
  // A buffer that shaders can read and write.
  template <typename T>
  gfx::Ref<gfx::Buffer> UploadBuffer(const std::vector<T>& values,
                                     gfx::Bind also = gfx::Bind::kNone) {
    return device()->CreateBuffer({"Test buffer", values.size() * sizeof(T),
                                   gfx::Bind::kShaderResource | gfx::Bind::kUnorderedAccess | also},
                                  gfx::AsBytes(values));
  }

  // The stored bytes of one level of one layer. 3D slices, and rows of blocks, lie below each
  // other.
  template <typename Texel = Rgba8>
  Image<Texel> Read(gfx::Texture* texture, uint32_t mip = 0, uint32_t layer = 0) {
    const std::vector<uint8_t> bytes = ReadBytes(texture, mip, layer);
    const gfx::MipInfo level = gfx::GetMipInfo(texture->desc(), mip);
    const uint32_t rows = level.rows * level.depth;
    Image<Texel> image(bytes.size() / rows / sizeof(Texel), rows);
    std::memcpy(image.texels.data(), bytes.data(), image.texels.size() * sizeof(Texel));
    return image;
  }
  // What a shader sees in a 2D texture or view of any format but the integer ones.
  Image<Float4> ReadFloats(gfx::TextureView* view);
  Image<Float4> ReadFloats(gfx::Texture* texture) { return ReadFloats(texture->shader_view()); }
  // `count` values from the byte `offset`; all of the rest by default.
  template <typename T = uint32_t>
  std::vector<T> ReadBuffer(gfx::Buffer* buffer, uint64_t offset = 0, size_t count = 0) {
    std::vector<T> values(count ? count : (buffer->size() - offset) / sizeof(T));
    ReadInto(buffer, offset, values.data(), values.size() * sizeof(T));
    return values;
  }

  // For a look at a picture while working on a test.
  void DumpPng(gfx::Texture* texture, const std::filesystem::path& path);

 private:
  std::vector<uint8_t> ReadBytes(gfx::Texture* texture, uint32_t mip, uint32_t layer);
  void ReadInto(gfx::Buffer* buffer, uint64_t offset, void* out, size_t size);
  void Convert(gfx::TextureView* source, gfx::Texture* target);

  GfxMessages messages_;
  gfx::Ref<gfx::Context> context_;
  gfx::FullScreenPass to_color_;
  gfx::FullScreenPass to_depth_;
};

class GfxTest : public ::testing::Test, protected Gpu {};

void WritePng(const Image<Rgba8>& image, const std::filesystem::path& path);

// The pixel shader of a full-screen pass whose red counts columns and green rows, so that a picture
// upside down, mirrored or shifted is seen at once, and what it draws at each place.
inline constexpr std::string_view kPlacesGlsl = R"(
layout(location = 0) out vec4 color;
void main() { color = vec4(floor(gl_FragCoord.xy), 200.0, 255.0) / 255.0; })";
inline Rgba8 PlaceAt(uint32_t x, uint32_t y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200, 255};
}

}  // namespace test
