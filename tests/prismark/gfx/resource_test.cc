/*
 * Makes textures, buffers, views, shaders and pipelines on a device and judges them from outside:
 * refused calls by the messages they leave, accepted ones by the bytes read back. A refused call
 * gives null or leaves its resource as it was. TakeErrors() empties the list of messages, so the
 * tests take the expected ones right after the calls that cause them. The later tests turn to
 * lifetime and timing: views that keep a texture alive, references dropped on other threads, and
 * what a map or a fence shows before and after a flush.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "prismark/gfx/pass.h"
#include "prismark/gfx/swap_chain.h"
#include "tests/support/gfx/gfx_test.h"

namespace prismark::gfx {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Resources = test::GfxTest;

// Byte i is first + i, wrapping after 255, so a byte read back tells which offset it came from:
// Counting(4, 4) is 4, 5, 6, 7.
std::vector<uint8_t> Counting(size_t size, uint8_t first = 0) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST_F(Resources, InvalidDescriptionsGiveNullAndAMessage) {
  constexpr Format kRgba = Format::RGBA8_UNORM;
  // Each entry breaks one rule and is named after it. A 4x4 texture has only three levels (4, 2
  // and 1), so asking for four is too many, and the cube's faces are not square.
  const TextureDesc textures[]{
      {.name = "empty", .width = 0, .height = 4, .format = kRgba},
      {.name = "format", .width = 4, .height = 4, .format = Format{1000}},
      {.name = "wide",
       .width = device()->info().max_texture_2d_size + 1,
       .height = 1,
       .format = kRgba},
      {.name = "cube",
       .type = TextureType::kCube,
       .width = 4,
       .height = 8,
       .depth_or_layers = 6,
       .format = kRgba},
      {.name = "mips", .width = 4, .height = 4, .mip_levels = 4, .format = kRgba},
      {.name = "samples", .width = 4, .height = 4, .samples = 3, .format = kRgba},
      {.name = "target",
       .width = 4,
       .height = 4,
       .format = Format::BC1_UNORM,
       .bind = Bind::kRenderTarget},
      {.name = "indexes", .width = 4, .height = 4, .format = kRgba, .bind = Bind::kIndexBuffer},
  };
  for (const TextureDesc& desc : textures) {
    EXPECT_FALSE(device()->CreateTexture(desc)) << desc.name;
    // ElementsAre with one matcher asks for exactly one message, which must also name the
    // resource; a second message about the same fault fails the test.
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr(desc.name)));
  }
  const BufferDesc buffers[]{
      {"empty", 0},
      {"uniform", 1 << 20, Bind::kUniformBuffer},
      {"storage", 16, Bind::kUnorderedAccess, Usage::kDynamic},
      {"staging", 16, Bind::kIndexBuffer, Usage::kStaging},
  };
  for (const BufferDesc& desc : buffers) {
    EXPECT_FALSE(device()->CreateBuffer(desc)) << desc.name;
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr(desc.name)));
  }
  const auto texture = MakeTarget(4, 4);
  // Each view wants something that the plain target was not made with: unordered access, another
  // format without typeless, a second level or layer, or a stencil plane.
  const TextureViewDesc views[]{{.type = ViewType::kUnorderedAccess},
                                {.format = Format::RGBA8_SNORM},
                                {.first_mip = 1},
                                {.first_layer = 1},
                                {.stencil = true}};
  for (const TextureViewDesc& desc : views) EXPECT_FALSE(texture->CreateView(desc));
  EXPECT_EQ(TakeErrors().size(), std::size(views));

  // Four rows of four texels with 4 bytes each take 64 bytes, so 63 is one short.
  EXPECT_FALSE(device()->CreateTexture(texture->desc(), TextureData{Counting(63)}));
  // Nine words of 7 do not begin with SPIR-V's magic number.
  EXPECT_FALSE(device()->CreateShader("noise", ShaderStage::kPixel, std::vector<uint32_t>(9, 7)));
  EXPECT_FALSE(device()->CreateSampler("lod", {.min_lod = std::nanf("")}));
  EXPECT_EQ(TakeErrors().size(), 3u);

  const auto pixel =
      CompileShader(device(), "PS", ShaderStage::kPixel,
                    {"layout(location = 0) out vec4 color;", "void main() { color = vec4(1.0); }"});
  const auto vertex = CompileShader(device(), "VS", ShaderStage::kVertex,
                                    {"void main() { gl_Position = vec4(0.0); }"});
  const GraphicsPipelineDesc pipelines[]{
      {.name = "no shader"},
      {.name = "stages", .vertex_shader = pixel, .pixel_shader = vertex},
      {.name = "target", .vertex_shader = vertex, .targets = {{Format::BC1_UNORM}}},
      {.name = "depth", .vertex_shader = vertex, .targets = {.depth = Format::RGBA8_UNORM}},
      {.name = "samples", .vertex_shader = vertex, .targets = {.samples = 3}},
      {.name = "topology", .vertex_shader = vertex, .topology = Topology{9}},
  };
  for (const GraphicsPipelineDesc& desc : pipelines) {
    EXPECT_FALSE(device()->CreateGraphicsPipeline(desc)) << desc.name;
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr(desc.name)));
  }
  EXPECT_FALSE(device()->CreateComputePipeline({.name = "compute", .shader = pixel}));
  EXPECT_FALSE(SwapChain::Create(context(), {}));
  EXPECT_EQ(TakeErrors().size(), 2u);
}

TEST_F(Resources, TransfersThatLeaveTheirResourcesAreRefused) {
  const auto texture = MakeTarget(4, 4);
  const auto buffer = UploadBuffer(std::vector<uint32_t>(4));
  const auto bytes = Counting(64, 1);
  // The end of this range wraps round: UINT64_MAX - 3 plus 8 is 4, which lies inside the 16-byte
  // buffer. A check that only compares the sum with the size would let it through.
  context()->UpdateBuffer(buffer, UINT64_MAX - 3, std::span(bytes).first(8));
  // Texels 2 to 4 are asked for, but the last column is 3.
  context()->UpdateTexture(texture, {.x = 2, .width = 3}, TextureData{bytes});
  // With 20 bytes from row to row, the last row ends at 3 * 20 + 16 = 76, beyond the 64 bytes
  // given.
  context()->UpdateTexture(texture, {}, TextureData{bytes, 20});
  // The buffer holds 16 bytes where the whole texture needs 64.
  context()->UpdateTexture(texture, {}, BufferTexels{buffer});
  context()->CopyTexture(MakeTarget(8, 8), texture);
  context()->CopyTexture(MakeTarget(4, 4, Format::R8_UNORM), texture);
  EXPECT_EQ(TakeErrors().size(), 6u);
  // The source bytes count from 1, so even part of a refused update would stand out against the
  // zeros.
  EXPECT_THAT(Read(texture).texels, Each(Rgba8{}));
}

TEST_F(Resources, EveryFormatStartsZeroedAndKeepsItsBytes) {
  for (const FormatInfo& format : AllFormats()) {
    SCOPED_TRACE(format.name);
    if (!device()->SupportsFormat(format.format, Bind::kShaderResource)) continue;
    // Level 2 of an 8x4 texture is 2x1, smaller than the 4x4 block of a BC format, so the sizes
    // and copies of partly filled blocks are covered too. The test relies on mip_levels 0 giving
    // at least three levels.
    const TextureDesc desc{.width = 8, .height = 4, .mip_levels = 0, .format = format.format};
    const auto texture = device()->CreateTexture(desc);
    ASSERT_TRUE(texture);
    EXPECT_THAT(Read<uint8_t>(texture).texels, Each(0));
    if (format.depth_stencil()) continue;
    // Counting from 1 keeps the first bytes apart from the zeros that the level started with.
    const auto bytes = Counting(GetMipInfo(desc, 2).bytes, 1);
    context()->UpdateTexture(texture, {.mip = 2}, TextureData{bytes});
    EXPECT_EQ(Read<uint8_t>(texture, 2).texels, bytes);
  }
}

TEST_F(Resources, InitialDataReachesEachLevelOfEachLayer) {
  const auto bytes = Counting(128);
  std::vector<TextureData> data;
  // Twelve entries serve six layers of two levels, with all levels of a layer before the next
  // layer. Entry i starts at byte 10 * i and its rows are 5 bytes apart, though they are at most 2
  // wide.
  for (size_t i = 0; i < 12; ++i) data.push_back({std::span(bytes).subspan(i * 10), 5});
  const auto cube = device()->CreateTexture({.type = TextureType::kCube,
                                             .width = 2,
                                             .height = 2,
                                             .depth_or_layers = 6,
                                             .mip_levels = 2,
                                             .format = Format::R8_UNORM},
                                            data);
  // Layer 4, level 0 is entry 4 * 2 + 0 = 8: its rows start at 80 and 85. Level 1 is entry 9, a
  // single texel at 90.
  EXPECT_THAT(Read<uint8_t>(cube, 0, 4).texels, ElementsAre(80, 81, 85, 86));
  EXPECT_THAT(Read<uint8_t>(cube, 1, 4).texels, ElementsAre(90));
  // The pitch does not count here: six layers of 4 + 1 bytes make 30.
  EXPECT_EQ(GetTextureBytes(cube->desc()), 30u);
}

TEST_F(Resources, AVolumeIsUpdatedFromABufferWithPitches) {
  const auto volume = device()->CreateTexture({.type = TextureType::k3D,
                                               .width = 2,
                                               .height = 2,
                                               .depth_or_layers = 2,
                                               .format = Format::R8_UNORM});
  // The texels start at byte 8, rows are 4 bytes apart and slices 12. The second slice therefore
  // starts at 8 + 12 = 20 and its second row at 24.
  context()->UpdateTexture(volume, {}, BufferTexels{UploadBuffer(Counting(64)), 8, 4, 12});
  EXPECT_THAT(Read<uint8_t>(volume).texels, ElementsAre(8, 9, 12, 13, 20, 21, 24, 25));
}

TEST_F(Resources, ViewsShowOtherFormatsLayersAndGeneratedLevels) {
  const std::vector<uint8_t> zeros(4), values{0xC0, 0xC0, 0x40, 0x40};
  const auto texture = device()->CreateTexture({.type = TextureType::k2DArray,
                                                .width = 2,
                                                .height = 2,
                                                .depth_or_layers = 2,
                                                .mip_levels = 2,
                                                .format = Format::R8_UNORM,
                                                .typeless = true});
  context()->UpdateTexture(texture, {.layer = 1}, TextureData{values});
  context()->GenerateMips(texture);
  const auto red = [&](TextureViewDesc view) {
    view.first_layer = 1;
    view.as_2d = true;
    return ReadFloats(texture->CreateView(view).get()).at(0, 0)[0];
  };
  // The same byte 0xC0 is read in two formats: as UNORM it is 192, as SNORM it is -64.
  EXPECT_NEAR(red({}), 192 / 255.0, 1e-4);
  EXPECT_NEAR(red({.format = Format::R8_SNORM}), -64 / 127.0, 1e-4);
  // The one texel of level 1 is the mean of the four above it: (192 + 192 + 64 + 64) / 4 = 128.
  EXPECT_NEAR(red({.first_mip = 1}), 128 / 255.0, 1e-4);
  // Layer 0 was not written, so an update or a view that ignored the layer would show up here.
  EXPECT_EQ(Read<uint8_t>(texture).texels, zeros);
}

TEST_F(Resources, AViewKeepsItsTextureAlive) {
  auto texture = MakeTarget(4, 4);
  const auto watch = texture->Watch();
  // Two kinds of view are tried, the one that the texture hands out itself and one made on
  // request. Each in turn becomes the only reference left.
  Ref<TextureView> owned = texture->shader_view();
  Ref<TextureView> made = texture->CreateView({});
  texture = nullptr;
  made = nullptr;
  EXPECT_FALSE(watch.expired());
  made = owned->texture()->CreateView({});
  owned = nullptr;
  EXPECT_FALSE(watch.expired());
  // The closure holds the last reference, so the texture goes on that thread; join() ensures that
  // this has happened before the check.
  std::jthread([last = std::move(made)] {}).join();
  EXPECT_TRUE(watch.expired());
}

// Each frame draws a texture that another thread made, and hands it to a third one that drops the
// last reference while the GPU may still read it and the next frame is being recorded.
TEST_F(Resources, OtherThreadsMakeAndDropTexturesWhileFramesRun) {
  FullScreenPass copy;
  ASSERT_TRUE(copy.Initialize(device(), {"copy", {R"(
      layout(binding = 0) uniform sampler2D source;
      layout(location = 0) out vec4 color;
      void main() { color = texelFetch(source, ivec2(gl_FragCoord.xy), 0); })"}}));
  const auto target = MakeTarget(4, 4);
  const auto make = [this](uint8_t value) {
    const std::vector<uint8_t> bytes(64, value);
    return device()->CreateTexture(
        {.name = "made elsewhere", .width = 4, .height = 4, .format = Format::RGBA8_UNORM},
        TextureData{bytes});
  };
  Ref<Texture> next = make(0);
  std::jthread dropper;
  for (uint8_t frame = 0; frame < 60; ++frame) {
    // The texture must leave next before the maker starts, since the maker assigns to next. The
    // join at the end of the loop body likewise comes before the next round reads it.
    Ref<Texture> drawn = std::move(next);
    std::jthread maker([&, frame] { next = make(frame + 1); });
    ASSERT_TRUE(copy.Draw(context(), target->target_view(), {{"source", drawn}}));
    // The pass must let go of its textures, or the dropper's reference would not be the last one.
    copy.ReleaseTextures();
    // Assigning to a running jthread joins it first, so at most one dropper is at work when a new
    // one takes its place.
    dropper = std::jthread([last = std::move(drawn)]() mutable { last = nullptr; });
    context()->FinishFrame();
    maker.join();
  }
  dropper.join();
  // The last frame is 59, and it draws the texture that frame 58 had made with the value 58 + 1.
  EXPECT_EQ(Read(target), Image<Rgba8>(4, 4, Rgba8{59, 59, 59, 59}));
}

TEST_F(Resources, ReadBackNeverShowsAnUnfinishedCopy) {
  const auto staging = device()->CreateBuffer({.size = 4, .usage = Usage::kStaging});
  const auto fence = device()->CreateFence("fence");
  context()->CopyBuffer(UploadBuffer(Counting(8)), 4, staging, 0, 4);
  context()->EnqueueSignal(fence, 7);
  // The copy and the signal are only recorded so far. The map has to come back empty rather than
  // with stale bytes, and the fence must still stand at 0.
  EXPECT_TRUE(context()->MapForReading(staging.get()).empty());
  EXPECT_EQ(fence->GetCompletedValue(), 0u);
  context()->Flush();
  fence->Wait(7);
  EXPECT_EQ(fence->GetCompletedValue(), 7u);
  // The copy began at byte 4 of the source, so the bytes are 4 to 7.
  EXPECT_TRUE(std::ranges::equal(context()->MapForReading(staging.get()), Counting(4, 4)));
}

TEST_F(Resources, AFullDynamicHeapRecoversInTheNextFrame) {
  const auto buffer =
      device()->CreateBuffer({"big", 100 << 20, Bind::kVertexBuffer, Usage::kDynamic});
  for (int frame = 0; frame < 2; ++frame) {
    // Each map takes fresh space, even for the same buffer: two of 100 MiB fit into a frame and
    // the third does not. The second round shows that finishing the frame gives the space back.
    EXPECT_FALSE(context()->MapBuffer(buffer).empty());
    EXPECT_FALSE(context()->MapBuffer(buffer).empty());
    EXPECT_TRUE(context()->MapBuffer(buffer).empty());
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr("used up")));
    context()->FinishFrame();
  }
}

}  // namespace
}  // namespace prismark::gfx
