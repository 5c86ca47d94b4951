/*
 * Draws small pictures through the graphics layer and reads them back, to check how pipelines,
 * bindings, render targets, full-screen and compute passes, pipeline caches and GPU timers behave.
 * Most tests go through one helper, which builds a pipeline, fills its static variables, and only
 * then creates the binding and commits it with a vertex buffer; the test then sets its targets and
 * draws. Expected values are worked out from pixel centres, so exact colours can be compared.
 * Misuse must make the call return false and leave exactly one error, which the test takes before
 * going on.
 */
#include <gmock/gmock.h>

#include "prismark/gfx/gpu_timer.h"
#include "tests/support/gfx/gfx_test.h"

namespace prismark::gfx {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr Rgba8 kRed{255, 0, 0, 255};

// Both stages have a block "Own", under different numbers; "Shared" is one buffer, and the pixel
// stage's "Own" collides with the vertex stage's "Shift".
constexpr std::string_view kVertexGlsl = R"(
layout(location = 0) in vec2 position;
layout(binding = 0) uniform Shared { vec4 common_value; };
layout(binding = 1) uniform Own { vec4 depth; };
layout(binding = 2) uniform Shift { vec4 shift; };
void main() { gl_Position = vec4(position + shift.xy, depth.x + common_value.x, 1.0); })";

// Writes locations 0 and 2 and skips 1, so that a target list with a gap can be tested. The
// sampler is declared but never read, and so must not appear among the pipeline's variables.
constexpr std::string_view kPixelGlsl = R"(
layout(binding = 0) uniform Shared { vec4 common_value; };
layout(binding = 2) uniform Own { vec4 color; };
layout(binding = 3) uniform sampler2D unused;
layout(location = 0) out vec4 first;
layout(location = 2) out vec4 third;
void main() { first = third = color + common_value; })";

constexpr std::string_view kCopyGlsl = R"(
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(source, uv); })";

class Draws : public test::GfxTest {
 protected:
  // Sets up the upper-left half of the picture, counter-clockwise, in red at depth 0.25.
  void Select(GraphicsPipelineDesc desc) {
    // Leaves the pipeline, its binding and the vertex buffer set on the context; the caller still
    // has to set a render target. Targets, raster state and the rest come from the caller's
    // description, and calling it again replaces pipeline_.
    desc.vertex_shader = CompileShader(device(), "VS", ShaderStage::kVertex, {kVertexGlsl});
    desc.pixel_shader = CompileShader(device(), "PS", ShaderStage::kPixel, {kPixelGlsl});
    desc.vertex_layout = {VertexAttribute::kFloat2};
    pipeline_ = device()->CreateGraphicsPipeline(desc);
    ASSERT_TRUE(pipeline_);
    const auto constants = [this](Float4 value) {
      auto buffer = device()->CreateConstantBuffer("constants", sizeof(value));
      context()->WriteBuffer(buffer, value);
      return buffer;
    };
    Binding& statics = pipeline_->statics();
    // "Own" names a different block in each stage, so it is set once for each: depth 0.25 for the
    // vertices and red for the pixels.
    statics.GetVariable(ShaderStage::kVertex, "Own")->Set(constants({0.25, 0, 0, 0}));
    statics.GetVariable(ShaderStage::kPixel, "Own")->Set(constants({1, 0, 0, 1}));
    // Set through the pixel stage alone, yet the vertex shader reads it too: the name stands for
    // one buffer. Its zeros leave depth and colour as they are.
    statics.GetVariable(ShaderStage::kPixel, "Shared")->Set(constants({}));
    // This buffer is never written, and the triangle is in its place only if it reads as zeros.
    statics.Set("Shift", device()->CreateConstantBuffer("never mapped", 16));
    EXPECT_EQ(statics.GetVariable(ShaderStage::kPixel, "unused"), nullptr);
    context()->SetPipelineState(pipeline_);
    // The binding is created after the statics above have been set, so that it starts out with
    // them.
    context()->CommitShaderResources(pipeline_->CreateBinding());
    // The first three corners make the upper-left triangle. The fourth, the lower right, is there
    // for the strips, which reach it by index.
    context()->SetVertexBuffer(
        UploadBuffer(std::vector<float>{-1, 1, -1, -1, 1, 1, 1, -1}, Bind::kVertexBuffer));
  }

  Ref<Pipeline> pipeline_;
  const Ref<Texture> target_ = MakeTarget(8, 8);
  const TargetFormats formats_{{Format::RGBA8_UNORM}};
};

TEST_F(Draws, ThePictureIsUprightAndFacesAreJudgedAsSeen) {
  // The target is not cleared between the rounds, so the culled triangle has to come first, while
  // the picture is still blank.
  for (const bool counter_clockwise : {false, true}) {
    Select({.targets = formats_, .raster = {CullMode::kBack, counter_clockwise}});
    context()->SetRenderTarget(target_->target_view());
    ASSERT_TRUE(context()->Draw(3));
    const auto image = Read(target_);
    EXPECT_EQ(image.at(0, 0), counter_clockwise ? kRed : Rgba8{});
    // In a picture of 8 x 8 the edge runs where x + y = 8. The centre of pixel 6, 0 sums to 7 and
    // is inside; that of 6, 7 sums to 14 and is outside. A picture upside down would swap the two.
    EXPECT_EQ(image.at(6, 0), image.at(0, 0));
    EXPECT_EQ(image.at(6, 7), Rgba8{});
  }
}

TEST_F(Draws, TargetsMayHaveGapsAndDifferentSizes) {
  const auto third = MakeTarget(4, 4);
  const auto depth = MakeTarget(16, 16, Format::D32_FLOAT_S8X24_UINT);
  // Used for both faces, because the second strip's triangle is wound the opposite way to the
  // first.
  const StencilFace replace{.pass = StencilOp::kReplace};
  Select({.targets = {{Format::RGBA8_UNORM, {}, Format::RGBA8_UNORM}, depth->format()},
          .topology = Topology::kTriangleStrip,
          .raster = {.scissor_test = true},
          .depth_stencil = {.depth_test = true,
                            .depth_write = true,
                            .stencil_test = true,
                            .front = replace,
                            .back = replace}});
  context()->ClearDepthStencil(depth->target_view(), 0.5f, 3);
  // Clears the stencil alone; the depth of 0.5 from the call before must survive, as the
  // comparison below checks.
  context()->ClearDepthStencil(depth->target_view(), std::nullopt, 4);
  context()->SetRenderTargets(
      std::array<TextureView*, 3>{target_->target_view(), nullptr, third->target_view()},
      depth->target_view());
  // The depth range is reversed, from 1 to 0, so the triangle's 0.25 is stored as 1 - 0.25 = 0.75.
  context()->SetViewports({0, 0, 4, 4, 1, 0});
  // Cuts off column 0. The other sides lie outside the targets and must be accepted and limited to
  // them.
  context()->SetScissorRects({1, -5, 1000, 1000});
  context()->SetStencilRef(9);
  // Two strips of one triangle each.
  const std::vector<uint16_t> indexes{9, 0, 1, 2, 0xFFFF, 1, 2, 3};
  // The offset of 2 bytes skips the first index, 9, which has no vertex. Seven are left: 0, 1, 2,
  // the restart value 0xFFFF, then 1, 2, 3.
  context()->SetIndexBuffer(UploadBuffer(indexes, Bind::kIndexBuffer), IndexType::kUint16, 2);
  ASSERT_TRUE(context()->DrawIndexed(7));
  // Starting at index 1, seven more would end at 8, one past the seven that follow the offset.
  EXPECT_FALSE(context()->DrawIndexed(7, 1));
  EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr("passes the end")));

  // The viewport covers 4 x 4 pixels and the scissor takes away the first column. The same area
  // must be changed in targets of 8, 4 and 16 pixels.
  const auto drawn = [](uint32_t x, uint32_t y) { return x >= 1 && x < 4 && y < 4; };
  const auto red = [&](uint32_t x, uint32_t y) { return drawn(x, y) ? kRed : Rgba8{}; };
  EXPECT_EQ(Read(target_), Image<Rgba8>(8, 8, red));
  EXPECT_EQ(Read(third), Image<Rgba8>(4, 4, red));
  EXPECT_EQ(Read<float>(depth), Image<float>(16, 16, [&](uint32_t x, uint32_t y) {
              return drawn(x, y) ? 0.75f : 0.5f;
            }));

  FullScreenPass stencil;
  stencil.Initialize(device(), {.name = "stencil",
                                .source = {R"(
      layout(binding = 0) uniform usampler2D stencil;
      layout(location = 0) out uint value;
      void main() { value = texelFetch(stencil, ivec2(gl_FragCoord.xy), 0).r; })"},
                                .samplers = {{"stencil", kLinearClamp}}});
  const auto values = MakeTarget(2, 1, Format::R8_UINT);
  stencil.Draw(context(), values->target_view(),
               {{"stencil", depth->CreateView({.stencil = true})}});
  // Pixel 0 lies in the column cut off by the scissor and keeps the cleared 4; pixel 1 was drawn
  // and holds the reference 9.
  EXPECT_THAT(Read<uint8_t>(values).texels, ElementsAre(4, 9));
}

TEST_F(Draws, AMultisampledTargetKeepsEachSample) {
  TextureDesc desc = target_->desc();
  desc.samples = 4;
  const auto multisampled = device()->CreateTexture(desc);
  // The pipeline's sample count has to match that of the target made above.
  Select({.targets = {.color = formats_.color, .samples = 4}});
  context()->SetRenderTarget(multisampled->target_view());
  ASSERT_TRUE(context()->Draw(3));
  FullScreenPass average;
  average.Initialize(device(), {.name = "average", .source = {R"(
      layout(binding = 0) uniform sampler2DMS source;
      layout(location = 0) out vec4 color;
      void main() {
        color = vec4(0.0);
        for (int i = 0; i < 4; ++i) color += texelFetch(source, ivec2(gl_FragCoord.xy), i) / 4.0;
      })"}});
  ASSERT_TRUE(average.Draw(context(), target_->target_view(), {{"source", multisampled}}));
  const auto image = Read(target_);
  EXPECT_EQ(image.at(0, 0), kRed);
  // The centre is at 3.5, 4.5, which sums to 8 and so lies on the edge. Two of four samples are
  // red, which gives 127.5 of 255.
  EXPECT_NEAR(image.at(3, 4)[0], 128, 1) << "the edge runs through this pixel's centre";
}

TEST_F(Draws, FaultyDrawsAreRefused) {
  FullScreenPass copy;
  ASSERT_TRUE(copy.Initialize(device(), {.name = "copy", .source = {kCopyGlsl}}));
  // Expects the draw to fail with exactly one error. TakeErrors also removes it, so the next case
  // starts with none.
  const auto refused = [&](Bindable source, const char* message) {
    EXPECT_FALSE(copy.Draw(context(), target_->target_view(), {{"source", source}}));
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr(message)));
  };
  refused(nullptr, "source is not set");
  refused(target_, "reads its own target");
  refused(MakeTarget(1, 1, Format::R32_UINT), "component type");
  refused(UploadBuffer(std::vector{1}), "is a buffer");

  // Creating this pipeline succeeds, as Select asserts; the mismatch with the target's format
  // shows only at the draw.
  Select({.targets = {{Format::R16_FLOAT}}});
  EXPECT_FALSE(context()->Draw(3));
  EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr("formats")));
}

TEST_F(Draws, APipelineOfOtherFormatsIsRefusedInTheOpenPass) {
  Select({.targets = {{Format::R16_FLOAT}}});
  // Both pipelines and their bindings are kept, because the next Select overwrites pipeline_. It
  // also leaves the vertex buffer that the draws below use.
  const Ref<Pipeline> other = pipeline_;
  const Ref<Binding> other_binding = other->CreateBinding();
  Select({.targets = formats_});
  const Ref<Binding> binding = pipeline_->CreateBinding();
  context()->SetRenderTarget(target_->target_view());
  // The target is set once, before the loop, so the pass stays open across the refusal. The second
  // round shows that a refused draw does not stop the right pipeline from drawing afterwards.
  for (int round = 0; round < 2; ++round) {
    context()->SetPipelineState(pipeline_);
    context()->CommitShaderResources(binding);
    ASSERT_TRUE(context()->Draw(3));
    context()->SetPipelineState(other);
    context()->CommitShaderResources(other_binding);
    EXPECT_FALSE(context()->Draw(3));
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr("formats")));
  }
  EXPECT_EQ(Read(target_).at(0, 0), kRed);
}

TEST_F(Draws, APassServesSeveralFormatsAndUsesItsSampler) {
  FullScreenPass copy;
  copy.Initialize(device(),
                  {.name = "copy", .source = {kCopyGlsl}, .samplers = {{"source", kLinearClamp}}});
  const auto ramp = UploadFloats(
      Image<Float4>(1, 2, [](uint32_t, uint32_t y) { return Float4{static_cast<float>(y)}; }),
      Format::R16_FLOAT);
  // The pass was initialized once, without a format, and has to serve both targets.
  for (const Format format : {Format::R32_FLOAT, Format::RGBA16_FLOAT}) {
    const auto target = MakeTarget(1, 5, format);
    ASSERT_TRUE(copy.Draw(context(), target->target_view(), {{"source", ramp}}, Rect{0, 1, 1, 4}));
    std::vector<float> reds;
    for (const Float4& texel : ReadFloats(target.get()).texels) reds.push_back(texel[0]);
    // Row 0 is outside the rectangle and stays 0. The four rows inside sample at 0.125, 0.375,
    // 0.625 and 0.875 of a ramp of two texels; with linear filtering and clamped ends that gives
    // 0, 0.25, 0.75 and 1.
    EXPECT_THAT(reds, ElementsAre(0, 0, 0.25, 0.75, 1));
  }
}

TEST_F(Draws, ComputeReadsOneLevelWhileWritingAnother) {
  const auto texture =
      device()->CreateTexture({.width = 2,
                               .height = 2,
                               .mip_levels = 2,
                               .format = Format::R32_FLOAT,
                               .bind = Bind::kShaderResource | Bind::kUnorderedAccess});
  context()->UpdateTexture(texture, {}, TextureData{AsBytes(std::array{1.f, 2.f, 3.f, 4.f})});
  ComputePass pass;
  ASSERT_TRUE(pass.Initialize(device(), {.name = "reduce", .source = {R"(
      layout(set = 2, binding = 0) uniform texture2D level;
      layout(set = 1, binding = 0) uniform sampler filtering;
      layout(binding = 0, r32f) writeonly uniform image2D reduced;
      layout(binding = 1) readonly buffer Terms { float value; } terms[2];
      layout(push_constant) uniform Factor { float factor; };
      void main() {
        float corner = textureLod(sampler2D(level, filtering), vec2(1.25, 0.75), 0).r;
        imageStore(reduced, ivec2(0), vec4(corner * factor + terms[0].value - terms[1].value));
      })"}}));
  std::vector<float> terms(128);
  terms[0] = 1;
  terms[64] = 500;
  const auto buffer = UploadBuffer(terms);
  Variable* array = pass.binding()->GetVariable(ShaderStage::kCompute, "Terms");
  // The range starts at byte 256, which is float 64, so terms[0] reads 500. The whole buffer goes
  // to terms[1], which reads the 1 at its start.
  array->Set(BufferRange{buffer, 256}, 0);
  array->Set(buffer, 1);
  pass.binding()
      ->GetVariable(ShaderStage::kCompute, "Factor")
      ->SetConstants(AsBytes(std::array{10.f}));
  // Level 0 is read and level 1 written through views of one level each. The arguments start at
  // byte 4, past the leading 0, so the dispatch is 1 x 1 x 1.
  ASSERT_TRUE(pass.DispatchIndirect(
      context(),
      {{"level", texture->CreateView({.mip_count = 1})},
       {"reduced", texture->CreateView({.type = ViewType::kUnorderedAccess, .first_mip = 1})},
       {"filtering", device()->CreateSampler("wrap", {.address_u = AddressMode::kWrap})}},
      UploadBuffer(std::vector{0, 1, 1, 1}, Bind::kIndirectArguments), 4));
  // The coordinate 1.25 wraps to 0.25, the left column, and 0.75 is the lower row, so the texel is
  // 3. Then 3 * 10 + 500 - 1 = 529. Without wrapping it would be the 4 beside it.
  EXPECT_THAT(Read<float>(texture, 1).texels, ElementsAre(529));
}

TEST_F(Draws, PipelinesCompileInTheBackgroundIntoACache) {
  // The 64 bytes are no valid cache data. Creation must still succeed, and the cache has to be
  // usable afterwards.
  const auto cache = device()->CreatePipelineStateCache("cache", std::vector<uint8_t>(64, 1));
  ASSERT_TRUE(cache);
  // Each replaces the one before, which may be queued, compiling or done.
  for (int i = 0; i < 8; ++i) Select({.targets = formats_, .cache = cache, .asynchronous = true});
  // Reads the cache's data while the last pipeline may still be compiling into it, so the two must
  // not disturb each other.
  while (pipeline_->GetStatus() == PipelineStatus::kCompiling)
    ASSERT_FALSE(cache->GetData().empty());
  context()->SetRenderTarget(target_->target_view());
  ASSERT_TRUE(
      context()->DrawIndirect(UploadBuffer(std::vector{3, 1, 0, 0}, Bind::kIndirectArguments)));
  EXPECT_EQ(Read(target_).at(0, 0), kRed);
  // The data given out now must be accepted when a new cache is made from it.
  EXPECT_TRUE(device()->CreatePipelineStateCache("again", cache->GetData()));
}

TEST_F(Draws, ATimerReadsEachSlotWhenItComesRoundAgain) {
  // With two slots, measurements 1 and 3 share one and 2 and 4 the other. Begin returns what the
  // slot's previous use measured, or nothing.
  GpuTimer timer("timer", 2);
  const auto measure = [&](uint64_t tag) {
    const auto reading = timer.Begin(context(), tag);
    context()->ClearRenderTarget(target_->target_view(), {});
    timer.End(context());
    return reading;
  };
  EXPECT_FALSE(measure(1));
  // Sends off the first measurement and waits for it, so its result is there when its slot comes
  // round at the third call.
  context()->WaitForIdle();
  EXPECT_FALSE(measure(2));
  const auto first = measure(3);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tag, 1u);
  EXPECT_THAT(first->ms, testing::AllOf(testing::Ge(0), testing::Lt(10'000)));
  EXPECT_FALSE(measure(4)) << "the second measurement was never flushed";
  EXPECT_FALSE(timer.TakeReport());
  const GpuTimer::Totals totals = timer.TakeTotals();
  // Only the first measurement was read. The second was not ready when the fourth took over its
  // slot, and counts as missed.
  EXPECT_EQ(totals.measured, 1u);
  EXPECT_EQ(totals.missed, 1u);
}

}  // namespace
}  // namespace prismark::gfx
