/*
 * Sets up a device, targets and guest registers around a draw path, and turns short test calls
 * into the state that a guest's draw would leave. Shaders, constants, textures and vertices are
 * stored first; `Submit` then hands the programs, the copies and the targets to the path, which
 * was given the registers and memory when it was made. Pictures are read back from the colour
 * target through a separate GPU helper.
 */
#include "tests/support/draw_path/draw_rig.h"

#include <fmt/format.h>
#include <xxhash.h>

#include "qor/base/byte_order.h"
#include "qor/logging/log.h"
#include "sample/shader_assembler/assembler.h"

namespace test {

using namespace qor::graphics;

DrawRig::DrawRig(const DrawRigOptions& given) : options(given) {
  // The callback attaches `messages`, which is declared before `device` and so outlives it.
  const bool created = device.Create({.native = window.native()}, false, [this](auto& desc) {
    if (options.validation) messages.Attach(desc);
  });
  if (!created || !blitter.Initialize(device.render_device())) qor::FatalError("no device");
  targets.Initialize(device.render_device(), options.scale);
  resolved.Initialize(device.render_device(), options.scale);
  color = targets.Get({1, options.width, 0, options.width, options.height});
  depth = targets.Get({2, options.width, 1024, options.width, options.height, /*depth=*/true});
  SetDrawRegisters(regs, options.width, options.height);
  VertexShader("alloc position; mov oPos, r1; alloc interpolators; mov o0, r2");
  PixelShader("alloc colors; mov oC0, c0");
  Color({1, 1, 1, 1});
  Restart();
  Clear();
}

void DrawRig::SetDrawRegisters(RegisterFile& regs, uint32_t surface_width,
                               uint32_t surface_height) {
  // Floats, because `height / -2` in unsigned arithmetic would come to 0.
  const float width = surface_width, height = surface_height;
  regs.Set(reg::RB_SURFACE_INFO{.surface_pitch = surface_width});
  // The destination factors stay zero, so a draw's colour replaces what the target held.
  regs.Set(reg::RB_BLENDCONTROL{.color_srcblend = xenos::BlendFactor::kOne,
                                .alpha_srcblend = xenos::BlendFactor::kOne});
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.face = 1});
  regs.Set(reg::PA_CL_CLIP_CNTL{.dx_clip_space_def = 1});
  regs.Set(reg::PA_CL_VTE_CNTL{1, 1, 1, 1, 1, 1, 0, 0, 0, /*vtx_w0_fmt=*/1});
  // Scale and offset for x, y and z in turn. At 32 x 16 they are 16, 16, -8, 8, 1, 0: clip x from
  // -1 to 1 becomes 0 to 32, and clip y of 1 becomes row 0, the top.
  regs.Set(regno::PA_CL_VPORT_XSCALE,
           std::array{width / 2, width / 2, height / -2, height / 2, 1.0f, 0.0f});
  regs.Set(reg::SQ_PROGRAM_CNTL{.vs_num_reg = 7, .ps_num_reg = 7});
  regs[regno::RB_COLOR_MASK] = 0xF;
}

void DrawRig::Restart() {
  path = std::make_unique<prismark::DrawPath>();
  // The callback looks at the member `upload_ahead` at each call, so a test may set or change it
  // after this, and an empty one does nothing.
  if (!path->Initialize({.device = &device,
                         .registers = &regs,
                         .memory = memory.get(),
                         .resolved = &resolved,
                         .blitter = &blitter,
                         .render_scale = options.scale,
                         .storage_base = options.storage_base,
                         .texture_size_constants = options.texture_size_constants,
                         .upload_ahead = [this] { upload_ahead ? upload_ahead() : void(); }})) {
    qor::FatalError("no draw path");
  }
  // The settings belong to the path, so whatever a test changed in them is lost at a restart.
  settings() = {
      .output_width = options.width, .output_height = options.height, .offscreen_wait = true};
}

Gpu& DrawRig::gpu() {
  // Made at first use, so tests that read nothing back do without it.
  if (!gpu_) gpu_ = std::make_unique<Gpu>(device.context());
  return *gpu_;
}

prismark::GuestProgram DrawRig::Assemble(std::string_view text) {
  prismark::GuestProgram program{.words = sample::AssembleShader(text)};
  // The assembler's words are swapped into the guest's byte order before hashing, so the hash is
  // that of the bytes as guest memory would hold them.
  for (uint32_t& word : program.words) word = qor::ByteSwap(word);
  program.hash = XXH3_64bits(program.words.data(), program.words.size() * sizeof(uint32_t));
  return program;
}

void DrawRig::VertexShader(std::string_view text) {
  vertex_program = Assemble(fmt::format("{}{}", kFetchVertex, text));
}

void DrawRig::VertexConstant(uint32_t index, const Float4& value) {
  regs.Set(regno::FloatConstant(index), value);
}

void DrawRig::VertexMatrix(uint32_t index, const prismark::Mat4d& rows) {
  // Sixteen values in a row, four to a constant: element 5 lands in y of constant `index` + 1.
  // This is the layout that `kTransformVertex` multiplies by.
  for (size_t i = 0; i < rows.size(); ++i) {
    regs.Set(regno::FloatConstant(index) + i, static_cast<float>(rows[i]));
  }
}

void DrawRig::PixelConstant(uint32_t index, const Float4& value) {
  // Both stages share one bank of constants, with the pixel shader's behind the vertex shader's.
  VertexConstant(xenos::kFloatConstantsPerStage + index, value);
}

void DrawRig::BindTexture(const Fetch& fetch, uint32_t slot) {
  regs.Set(regno::TextureFetchConstant(slot), fetch);
}

DrawRig::Fetch DrawRig::Texture2D(uint32_t address, uint32_t width, uint32_t height,
                                  xenos::TextureFormat format) {
  // The pitch counts blocks of 32 texels, so a width of 40 gives 2. The address loses its bits
  // below a texture page and must therefore be aligned to one. Sizes are stored less one.
  return Fetch{.type = xenos::FetchConstantType::kTexture,
               .pitch = qor::DivRoundUp(width, 32),
               .format = format,
               .base_address = address >> xenos::kTexturePageSizeLog2,
               .size = ToWord(xenos::TextureSize2D{width - 1, height - 1}),
               .swizzle = xenos::kTextureSwizzleXYZW,
               .dimension = xenos::DataDimension::k2DOrStacked};
}

void DrawRig::DepthTest(xenos::CompareFunction function) {
  regs.Set(reg::RB_DEPTHCONTROL{.z_enable = 1, .z_write_enable = 1, .zfunc = function});
}

DrawRig::Vertex DrawRig::At(float x, float y, float z, const Float4& data) const {
  // Undoes the viewport of `SetDrawRegisters`. At 32 x 16, the place (8, 4) becomes clip (-0.5,
  // 0.5), which the viewport takes back to 16 * -0.5 + 16 = 8 and -8 * 0.5 + 8 = 4.
  return {{2 * x / options.width - 1, 1 - 2 * y / options.height, z, 1}, data};
}

DrawRig::Vertices DrawRig::Strip(float left, float top, float right, float bottom, float z) const {
  return {At(left, top, z, {0, 0}), At(right, top, z, {1, 0}), At(left, bottom, z, {0, 1}),
          At(right, bottom, z, {1, 1})};
}

prismark::GuestCopy DrawRig::BindVertices(const Vertices& vertices, uint32_t address) {
  // A vertex is eight floats, the stride that `kFetchVertex` names, so a strip of four takes 32
  // words or 128 bytes.
  const uint32_t word_count = vertices.size() * sizeof(Vertex) / sizeof(float);
  const auto* values = reinterpret_cast<const float*>(vertices.data());
  for (uint32_t i = 0; i < word_count; ++i) qor::StoreBE(Guest(address + 4 * i), values[i]);
  // Slot 95 is the one that `kFetchVertex` reads. The address is in words, so `address` must be a
  // multiple of 4, and the endian setting undoes the big-endian store above.
  regs.Set(regno::VertexFetchConstant(95),
           xenos::yu_gpu_vertex_fetch_t{.type = xenos::FetchConstantType::kVertex,
                                        .address = address / 4,
                                        .endian = xenos::Endian::kSwapBytesIn32,
                                        .size = word_count});
  return {address, {Guest(address), 4 * word_count}};
}

bool DrawRig::Submit(std::span<const prismark::GuestCopy> copies, bool tiling) {
  return path->Draw(vertex_program, pixel_program, copies,
                    {color, nullptr, nullptr, nullptr, depth}, tiling);
}

bool DrawRig::Draw(PrimitiveType type, const Vertices& vertices, uint32_t address) {
  // Vertices are numbered from 0 without an index buffer, so the count is all that the draw needs.
  regs.Set(reg::VGT_DRAW_INITIATOR{.prim_type = type,
                                   .source_select = xenos::SourceSelect::kAutoIndex,
                                   .num_indices = static_cast<uint32_t>(vertices.size())});
  return Submit(std::array{BindVertices(vertices, address)});
}

void DrawRig::Clear(const Float4& to) {
  // Goes straight to the device context, so neither the registers nor the draw path's settings
  // affect it.
  device.context()->ClearRenderTarget(color->target_view, to);
  device.context()->ClearDepthStencil(depth->target_view, 1.0f, 0);
}

prismark::DrawStats DrawRig::EndFrame() {
  device.FinishHiddenFrame();
  // Taken before the path ends its frame, so nothing that `EndFrame` does shows in them.
  const prismark::DrawStats stats = path->TakeStats();
  path->EndFrame();
  return stats;
}

// `right` and `bottom` lie one past the last pixel found, which makes the width and height plain
// differences: a lone pixel at (3, 2) gives 1x1 at (3, 2).
gfx::Rect DrawnArea(const Image<Rgba8>& picture) {
  uint32_t left = picture.width, top = picture.height, right = 0, bottom = 0;
  for (uint32_t i = 0; i < picture.texels.size(); ++i) {
    if (picture.texels[i] == Rgba8{}) continue;
    const uint32_t x = i % picture.width, y = i / picture.width;
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    // Needs no maximum, since the rows are visited from top to bottom.
    bottom = y + 1;
  }
  // Any pixel found makes `right` at least 1, so 0 means an empty picture; without this the
  // subtractions would wrap.
  if (right == 0) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), right - left, bottom - top};
}

}  // namespace test

// GoogleTest finds this by the argument's namespace, so it has to live in the one that declares
// `Rect`.
void prismark::gfx::PrintTo(const Rect& rect, std::ostream* out) {
  *out << fmt::format("{}x{} at ({}, {})", rect.width, rect.height, rect.x, rect.y);
}
