#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/graphics/guest/registers.h"
#include "tests/support/gpu/packet_stream.h"
#include "tests/support/vulkan_backend/vulkan_backend.h"

namespace test {

// Writes the packets of small pictures for a VulkanBackend. It starts with an 8:8:8:8 colour target
// and a depth target of kWidth x kHeight, all tests and blending off, and shaders that draw in the
// colour of pixel constant 0.
//
//   Scene scene(backend);
//   PresentedPicture picture = scene.Clear(0x0000FF).Color(0xFF0000).Rectangle(4, 4, 8, 8).Show();
class Scene {
 public:
  using Float4 = std::array<float, 4>;
  using PrimitiveType = qor::graphics::xenos::PrimitiveType;
  using TextureFormat = qor::graphics::xenos::TextureFormat;

  static constexpr uint32_t kWidth = 64;
  static constexpr uint32_t kHeight = 32;
  static constexpr uint32_t kDepthBaseTiles = 1024;
  static constexpr uint32_t kVertexFetchConstant = 95;
  // Reads a vertex's position into r1 and its data into r2, for a vertex shader to start with.
  static constexpr std::string_view kFetchVertex =
      "vfetch_full r1, r0.x, vc95, DataFormat=FMT_32_32_32_32_FLOAT, Stride=8\n"
      "vfetch_mini r2, DataFormat=FMT_32_32_32_32_FLOAT, Offset=4\n";

  // In pixels. The default vertex shader hands `data` on as interpolator 0.
  struct Vertex {
    float x = 0;
    float y = 0;
    float z = 0.5f;
    Float4 data{};
  };
  using Vertices = std::vector<Vertex>;

  struct ResolveOptions {
    // 0 for the front buffer.
    uint32_t address = 0;
    TextureFormat format = TextureFormat::k_8_8_8_8;
    qor::graphics::reg::RB_COPY_CONTROL control{.copy_command =
                                                    qor::graphics::xenos::CopyCommand::kConvert};
    // The columns and rows copied, from the top left; 0 for all of them.
    uint32_t width = 0;
    uint32_t height = 0;
  };

  explicit Scene(VulkanBackend& backend);

  // What has not been run yet.
  PacketStream& packets() { return packets_; }
  template <typename... Arguments>
  Scene& Set(const Arguments&... arguments) {
    packets_.Set(arguments...);
    return *this;
  }

  // Shaders are assembled from text.
  Scene& VertexShader(std::string_view text);
  Scene& PixelShader(std::string_view text);
  Scene& DefaultShaders();
  Scene& VertexConstant(uint32_t index, const Float4& value);
  Scene& PixelConstant(uint32_t index, const Float4& value);
  Scene& Color(uint32_t rgb, float alpha = 1.0f);

  // Two triangles, clockwise, whose data runs from (0, 0) to (1, 1).
  static Vertices RectangleVertices(float left, float top, float right, float bottom,
                                    float z = 0.5f);
  // Writes the vertices at once, to new memory unless an address is given, and binds them.
  uint32_t BindVertices(const Vertices& vertices, uint32_t address = 0);
  Scene& Draw(PrimitiveType type, const Vertices& vertices);
  Scene& Rectangle(float left, float top, float right, float bottom, float z = 0.5f);

  // Clears colour target 0, and the depth to the far plane with a stencil of 0.
  Scene& Clear(uint32_t rgb);
  // Of the whole target, into a tiled texture with its bytes unswapped. Uses fetch constant 0.
  Scene& Resolve();
  Scene& Resolve(const ResolveOptions& options);
  // Describes what a resolve to that address writes.
  static qor::graphics::xenos::yu_gpu_texture_fetch_t ResolvedTexture(
      uint32_t address, TextureFormat format = TextureFormat::k_8_8_8_8);
  uint32_t front_buffer() const { return front_buffer_; }
  Scene& Present();

  Scene& Run();
  // Resolves, presents and runs. Fatal when there is no picture.
  PresentedPicture Show();

 private:
  VulkanBackend& backend_;
  PacketStream packets_;
  const uint32_t front_buffer_;
  uint32_t resolve_corners_;
  std::pair<uint32_t, uint32_t> resolve_size_{kWidth, kHeight};
};

}  // namespace test
