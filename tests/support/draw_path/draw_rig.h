#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "prismark/draw/draw_path.h"
#include "tests/support/gfx/x11_window.h"
#include "tests/support/gpu_core/guest_gpu.h"
#include "tests/support/scoped_state.h"

namespace test {

struct DrawRigOptions {
  // Of the targets, in guest pixels.
  uint32_t width = 32;
  uint32_t height = 16;
  prismark::RenderScale scale;
  std::filesystem::path storage_base;
  std::span<const prismark::TextureSizeConstant> texture_size_constants;
  bool validation = true;
};

// The draw path without the renderer around it. It starts with an 8:8:8:8 colour target, a depth
// target, all tests and blending off, and shaders that draw in the colour of pixel constant 0.
// Draws wait for their shaders and pipelines, and never give up, since the clock stands still.
class DrawRig : public GuestGpu {
 public:
  using PrimitiveType = qor::graphics::xenos::PrimitiveType;
  using Fetch = qor::graphics::xenos::yu_gpu_texture_fetch_t;

  static constexpr uint32_t kVertexAddress = 0x10000;
  // Reads a vertex's position into r1 and its data into r2, for a vertex shader to start with.
  static constexpr std::string_view kFetchVertex =
      "vfetch_full r1, r0.x, vc95, DataFormat=FMT_32_32_32_32_FLOAT, Stride=8\n"
      "vfetch_mini r2, DataFormat=FMT_32_32_32_32_FLOAT, Offset=4\n";
  // Puts r1 through the rows c0 to c3.
  static constexpr std::string_view kTransformVertex =
      "alloc position; dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2;"
      "dp4 oPos.w, r1, c3\n";

  struct Vertex {
    Float4 position;
    Float4 data{};
  };
  using Vertices = std::vector<Vertex>;

  explicit DrawRig(const DrawRigOptions& options = {});

  // Those of the rig's draws into targets of that size, after the uncut ones of `GuestGpu`.
  static void SetDrawRegisters(qor::graphics::RegisterFile& regs, uint32_t width, uint32_t height);

  // Replaces the draw path with a new one, as at the program's next start.
  void Restart();

  static prismark::GuestProgram Assemble(std::string_view text);
  // What follows `kFetchVertex`.
  void VertexShader(std::string_view text);
  void PixelShader(std::string_view text) { pixel_program = Assemble(text); }
  void VertexConstant(uint32_t index, const Float4& value);
  void VertexMatrix(uint32_t index, const prismark::Mat4d& rows);
  void PixelConstant(uint32_t index, const Float4& value);
  void Color(const Float4& color) { PixelConstant(0, color); }
  void BindTexture(const Fetch& fetch, uint32_t slot = 0);
  // A linear 2D texture with point sampling.
  static Fetch Texture2D(uint32_t address, uint32_t width, uint32_t height,
                         qor::graphics::xenos::TextureFormat format);
  void DepthTest(qor::graphics::xenos::CompareFunction function);

  // At a place in guest pixels.
  Vertex At(float x, float y, float z = 0.5f, const Float4& data = {}) const;
  // A clockwise strip whose data runs from (0, 0) to (1, 1).
  Vertices Strip(float left, float top, float right, float bottom, float z = 0.5f) const;
  // Writes the vertices as the guest does, and binds them.
  prismark::GuestCopy BindVertices(const Vertices& vertices, uint32_t address = kVertexAddress);

  // Draws what the registers hold.
  bool Submit(std::span<const prismark::GuestCopy> copies = {}, bool tiling = false);
  // The vertices also travel with the draw, as inline ones do.
  bool Draw(PrimitiveType type, const Vertices& vertices, uint32_t address = kVertexAddress);
  bool Rectangle(float left, float top, float right, float bottom, float z = 0.5f) {
    return Draw(PrimitiveType::kTriangleStrip, Strip(left, top, right, bottom, z));
  }
  bool Fill(float z = 0.5f) { return Rectangle(0, 0, options.width, options.height, z); }

  // The depth becomes 1 and the stencil 0.
  void Clear(const Float4& to = {});
  Image<Rgba8> Picture() { return gpu().Read(color->texture); }
  prismark::DrawStats EndFrame();

  Gpu& gpu();
  prismark::DrawSettings& settings() { return path->settings(); }

  const DrawRigOptions options;
  ManualClock clock;
  GfxMessages messages;
  X11Window window{16, 16};
  prismark::Device device;
  prismark::Blitter blitter;
  prismark::RenderTargets targets;
  prismark::ResolvedTextures resolved;
  prismark::HostTarget* color = nullptr;
  prismark::HostTarget* depth = nullptr;

  prismark::GuestProgram vertex_program;
  prismark::GuestProgram pixel_program;
  std::function<void()> upload_ahead;
  std::unique_ptr<prismark::DrawPath> path;

 private:
  ScopedFlag no_map_ahead_{"prismark_map_guest_memory", "false"};
  std::unique_ptr<Gpu> gpu_;
};

// The smallest rectangle around the pixels that are not all zero.
gfx::Rect DrawnArea(const Image<Rgba8>& picture);

}  // namespace test

namespace prismark::gfx {
void PrintTo(const Rect& rect, std::ostream* out);
}
