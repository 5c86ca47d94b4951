/*
 * Builds GPU packets for small test pictures, then runs them on a backend and captures the result.
 * Methods that set state or draw only queue packets, while vertex data goes into guest memory at
 * once, so memory that queued packets read must stay unchanged until Run. The constructor queues
 * the starting state, which later calls change piece by piece. Show ends the chain: it resolves
 * the colour target to the front buffer, presents that, runs the queue and takes the picture.
 */
#include "tests/support/vulkan_backend/scene.h"

#include <bit>
#include <string>

#include "qor/base/bits.h"
#include "qor/logging/log.h"
#include "sample/shader_assembler/assembler.h"

namespace test {
namespace {

using namespace qor::graphics;

// The fetch constant counts in 32-bit words, so the byte address is divided by 4 and must be a
// multiple of it.
xenos::yu_gpu_vertex_fetch_t VertexFetch(uint32_t address, uint32_t word_count) {
  return xenos::yu_gpu_vertex_fetch_t{.type = xenos::FetchConstantType::kVertex,
                                      .address = address / 4,
                                      .endian = xenos::Endian::kSwapBytesIn32,
                                      .size = word_count};
}

// Keeps the bits of each float, as guest memory is written in words.
void WriteFloats(VulkanBackend& backend, uint32_t address, const std::vector<float>& values) {
  std::vector<uint32_t> words;
  for (float value : values) words.push_back(std::bit_cast<uint32_t>(value));
  backend.Write(address, words);
}

}  // namespace

Scene::Scene(VulkanBackend& backend)
    : backend_(backend),
      front_buffer_(backend.Allocate(8 * kWidth * kHeight)),
      resolve_corners_(backend.Allocate(6 * sizeof(float))) {
  // Three corners of two floats each: top left, top right and bottom right. A rectangle list takes
  // the fourth as implied. They match the initial resolve_size_, so a first resolve of full size
  // needs no new memory.
  WriteFloats(backend, resolve_corners_, {0, 0, kWidth, 0, kWidth, kHeight});
  constexpr reg::RB_BLENDCONTROL kNoBlending{.color_srcblend = xenos::BlendFactor::kOne,
                                             .alpha_srcblend = xenos::BlendFactor::kOne};
  // A source factor of one, with the other fields left at zero, makes a draw replace what the
  // target holds.
  for (uint32_t index : reg::RB_BLENDCONTROL::rt_register_indices) Set(index, kNoBlending);
  Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kColorDepth});
  Set(reg::RB_SURFACE_INFO{.surface_pitch = kWidth});
  Set(reg::RB_DEPTH_INFO{.depth_base = kDepthBaseTiles});
  Set(reg::PA_SC_SCREEN_SCISSOR_BR{.br_x = kWidth, .br_y = kHeight});
  Set(reg::PA_SC_WINDOW_SCISSOR_BR{.br_x = kWidth, .br_y = kHeight});
  Set(reg::PA_SU_VTX_CNTL{.pix_center = xenos::PixelCenter::kHalf});
  Set(reg::PA_SU_SC_MODE_CNTL{.face = 1});
  Set(reg::PA_CL_CLIP_CNTL{.dx_clip_space_def = 1});
  Set(reg::PA_CL_VTE_CNTL{1, 1, 1, 1, 1, 1, 0, 0, 0, /*vtx_w0_fmt=*/1});
  // Scale and offset for x, y and z in turn. Clip x from -1 to 1 becomes 0 to 64, and y is flipped
  // so that 1 lands on row 0; z passes unchanged. BindVertices does the inverse, so both must
  // change together.
  Set(regno::PA_CL_VPORT_XSCALE,
      std::array{kWidth / 2.0f, kWidth / 2.0f, kHeight / -2.0f, kHeight / 2.0f, 1.0f, 0.0f});
  Set(reg::SQ_PROGRAM_CNTL{.vs_num_reg = 7, .ps_num_reg = 7});
  packets_.Register(regno::RB_COLOR_MASK, 0xF).Register(regno::VGT_MAX_VTX_INDX, 0xFFFFFF);
  DefaultShaders();
}

Scene& Scene::VertexShader(std::string_view text) {
  packets_.LoadShaderImmediate(xenos::ShaderType::kVertex, sample::AssembleShader(text));
  return *this;
}

Scene& Scene::PixelShader(std::string_view text) {
  packets_.LoadShaderImmediate(xenos::ShaderType::kPixel, sample::AssembleShader(text));
  return *this;
}

// The vertex shader passes the position in r1 and the data in r2 on; the pixel shader ignores the
// data and writes constant 0, which Color sets.
Scene& Scene::DefaultShaders() {
  return VertexShader(std::string(kFetchVertex) +
                      "alloc position; mov oPos, r1; alloc interpolators; mov o0, r2")
      .PixelShader("alloc colors; mov oC0, c0");
}

Scene& Scene::VertexConstant(uint32_t index, const Float4& value) {
  return Set(regno::FloatConstant(index), value);
}

// Both stages share one run of constants, with the pixel shader's after the vertex shader's.
Scene& Scene::PixelConstant(uint32_t index, const Float4& value) {
  return Set(regno::FloatConstant(xenos::kFloatConstantsPerStage + index), value);
}

// Splits the colour into channels from 0 to 1: 0xFF8000 becomes 1, 128 / 255 = 0.502 and 0.
Scene& Scene::Color(uint32_t rgb, float alpha) {
  const auto channel = [&](uint32_t shift) { return qor::Bits(rgb, shift, 8) / 255.0f; };
  return PixelConstant(0, {channel(16), channel(8), channel(0), alpha});
}

Scene::Vertices Scene::RectangleVertices(float left, float top, float right, float bottom,
                                         float z) {
  const Vertex top_left{left, top, z, {0, 0}}, top_right{right, top, z, {1, 0}};
  const Vertex bottom_left{left, bottom, z, {0, 1}}, bottom_right{right, bottom, z, {1, 1}};
  // The triangles share the diagonal from top right to bottom left, and both go clockwise on the
  // screen.
  return {top_left, top_right, bottom_left, bottom_left, top_right, bottom_right};
}

// Each vertex becomes eight floats, four of position and four of data, which is the stride and
// offset that kFetchVertex reads. Giving the address of vertices that a queued draw still uses
// changes that draw too.
uint32_t Scene::BindVertices(const Vertices& vertices, uint32_t address) {
  std::vector<float> values;
  for (const auto& [x, y, z, data] : vertices) {
    // Pixels to clip space: (4, 4) becomes x = 8 / 64 - 1 = -0.875 and y = 1 - 8 / 32 = 0.75,
    // which the viewport turns back into (4, 4).
    values.insert(values.end(), {2 * x / kWidth - 1, 1 - 2 * y / kHeight, z, 1.0f});
    values.insert(values.end(), data.begin(), data.end());
  }
  if (!address) address = backend_.Allocate(values.size() * sizeof(float));
  WriteFloats(backend_, address, values);
  Set(regno::VertexFetchConstant(kVertexFetchConstant), VertexFetch(address, values.size()));
  return address;
}

Scene& Scene::Draw(PrimitiveType type, const Vertices& vertices) {
  BindVertices(vertices);
  packets_.Draw(type, vertices.size());
  return *this;
}

Scene& Scene::Rectangle(float left, float top, float right, float bottom, float z) {
  return Draw(PrimitiveType::kTriangleList, RectangleVertices(left, top, right, bottom, z));
}

// Uses a resolve that copies nothing and only clears, so it covers the whole target and takes its
// place among the queued draws.
Scene& Scene::Clear(uint32_t rgb) {
  // The register wants red in the low byte: 0x112233 swaps to 0x33221100, shifts to 0x00332211 and
  // gets full alpha, 0xFF332211.
  const uint32_t abgr = 0xFF000000 | __builtin_bswap32(rgb) >> 8;
  packets_.Register(regno::RB_COLOR_CLEAR, abgr).Register(regno::RB_DEPTH_CLEAR, 0xFFFFFF00);
  return Resolve({.control = reg::RB_COPY_CONTROL{.color_clear_enable = 1,
                                                  .depth_clear_enable = 1,
                                                  .copy_command = xenos::CopyCommand::kNull}});
}

Scene& Scene::Resolve() { return Resolve(ResolveOptions{}); }

// A resolve is a draw of a rectangle in copy mode, with its corners fetched from memory.
Scene& Scene::Resolve(const ResolveOptions& options) {
  const std::pair<uint32_t, uint32_t> size{options.width ? options.width : kWidth,
                                           options.height ? options.height : kHeight};
  // The exchange also records the new size, so repeated resolves of one size share their corners.
  if (std::exchange(resolve_size_, size) != size) {
    // Packets before this one may still read the corners that they were given.
    resolve_corners_ = backend_.Allocate(6 * sizeof(float));
    const auto [width, height] = std::pair<float, float>(size);
    WriteFloats(backend_, resolve_corners_, {0, 0, width, 0, width, height});
  }
  // Bound anew each time, because a caller may have set this constant to something else.
  Set(regno::VertexFetchConstant(0), VertexFetch(resolve_corners_, 6));
  Set(options.control);
  Set(reg::RB_COPY_DEST_INFO{.copy_dest_format = options.format});
  Set(reg::RB_COPY_DEST_PITCH{.copy_dest_pitch = kWidth, .copy_dest_height = kHeight});
  Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kCopy});
  packets_.Register(regno::RB_COPY_DEST_BASE, options.address ? options.address : front_buffer_)
      .Draw(PrimitiveType::kRectangleList, 3);
  // Back to normal drawing, or the next draw would copy as well.
  return Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kColorDepth});
}

// The pitch counts blocks of 32 texels, here 2, and the size is stored less one, as 63 and 31. The
// address loses its low bits in the shift, so it must lie on a texture page boundary.
xenos::yu_gpu_texture_fetch_t Scene::ResolvedTexture(uint32_t address, TextureFormat format) {
  return xenos::yu_gpu_texture_fetch_t{
      .type = xenos::FetchConstantType::kTexture,
      .pitch = kWidth / 32,
      .tiled = 1,
      .format = format,
      .base_address = address >> xenos::kTexturePageSizeLog2,
      .size = ToWord(xenos::TextureSize2D{.width = kWidth - 1, .height = kHeight - 1}),
      .swizzle = xenos::kTextureSwizzleXYZW,
      .dimension = xenos::DataDimension::k2DOrStacked};
}

// Shows what the front buffer holds when the packet runs, so a resolve into it has to be queued
// first.
Scene& Scene::Present() {
  packets_.Present(ResolvedTexture(front_buffer_), kWidth, kHeight);
  return *this;
}

Scene& Scene::Run() {
  // Leaves an empty stream behind, so no packet runs twice. The starting state goes out with the
  // first run alone, and later runs build on what the backend keeps.
  backend_.Run(std::exchange(packets_, {}));
  return *this;
}

PresentedPicture Scene::Show() {
  Resolve().Present().Run();
  std::optional<PresentedPicture> picture = backend_.Capture();
  if (!picture) qor::FatalError("the backend has presented no picture");
  return std::move(*picture);
}

}  // namespace test
