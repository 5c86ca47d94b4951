// What draws, dispatches and frames that need nothing new must not do: allocate on the heap or
// make Vulkan objects.

#include "bench/support/allocations/allocation_count.h"
#include "prismark/gfx/pass.h"
#include "tests/support/gfx/gfx_test.h"

// The Vulkan driver allocates through its own callbacks; only C++ allocations are counted.
namespace prismark::gfx {
namespace {

constexpr std::string_view kCopyGlsl = R"(
layout(binding = 0) uniform Constants { vec4 scale; };
layout(binding = 1) uniform sampler2D source;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(source, uv) * scale; })";

constexpr std::string_view kSumGlsl = R"(
layout(local_size_x = 1) in;
layout(binding = 0) uniform Constants { vec4 scale; };
layout(binding = 1) buffer Sums { float sums[]; };
void main() { sums[0] += scale.x; })";

struct Constants {
  float scale[4];
};

// A device without the validation layer, whose C++ allocations would be counted with the layer's.
class HotPath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* layers = std::getenv("VK_INSTANCE_LAYERS")) {
      if (std::string_view(layers).find("validation") != std::string_view::npos) {
        GTEST_SKIP() << "the validation layer allocates in every command";
      }
    }
    context_ = Context::Create(RenderDevice::Create(
        {.on_message = [](Severity severity, std::string_view message, std::string_view) {
          if (severity != Severity::kInfo) ADD_FAILURE() << message;
        }}));
    ASSERT_TRUE(context_);
    device_ = context_->device();
    constants_ = device_->CreateConstantBuffer("constants", sizeof(Constants));
    ASSERT_TRUE(copy_.Initialize(device_, {"copy", {kCopyGlsl}, constants_}));
    ASSERT_TRUE(sum_.Initialize(device_, {"sum", {kSumGlsl}, constants_}));
    const auto texture = [this](Bind bind) {
      return device_->CreateTexture(
          {.width = 16, .height = 16, .format = Format::RGBA8_UNORM, .bind = bind});
    };
    source_ = texture(Bind::kShaderResource);
    target_ = texture(Bind::kShaderResource | Bind::kRenderTarget);
    sums_ = device_->CreateBuffer(
        {"sums", 16, Bind::kShaderResource | Bind::kUnorderedAccess | Bind::kUniformBuffer});
    fence_ = device_->CreateFence("frames");
    query_ = device_->CreateQuery("samples", QueryType::kOcclusion);
  }

  // Blits with changed constants and areas, and dispatches that write one buffer in turn.
  void Frame(uint64_t frame) {
    if (query_) context_->BeginQuery(query_);
    for (int32_t i = 0; i < 100; ++i) {
      const float scale = static_cast<float>(i) / 100;
      ASSERT_TRUE(context_->WriteBuffer(constants_, Constants{{scale, scale, scale, 1}}));
      ASSERT_TRUE(copy_.Draw(context_, target_->target_view(), {{"source", source_}},
                             Rect{i % 8, i % 5, 8, 8}));
      if (i % 10 == 0) {
        ASSERT_TRUE(sum_.Dispatch(context_, {{"Sums", sums_}}, 1));
      }
    }
    if (query_) context_->EndQuery(query_);
    context_->EnqueueSignal(fence_, frame);
    context_->FinishFrame();
    // Frames may run two ahead of the GPU.
    if (frame > 2) fence_->Wait(frame - 2);
  }

  Ref<Context> context_;
  RenderDevice* device_ = nullptr;
  Ref<Buffer> constants_;
  FullScreenPass copy_;
  ComputePass sum_;
  Ref<Texture> source_, target_;
  Ref<Buffer> sums_;
  Ref<Fence> fence_;
  Ref<Query> query_;
};

TEST_F(HotPath, SteadyFramesNeitherAllocateNorCreate) {
  uint64_t frame = 1;
  for (; frame <= 20; ++frame) ASSERT_NO_FATAL_FAILURE(Frame(frame));
  const uint64_t objects = device_->GetMemoryStats().objects_created;
  const uint64_t allocations = bench::AllocationCount();
  for (; frame <= 120 && !HasFailure(); ++frame) Frame(frame);
  EXPECT_EQ(bench::AllocationCount() - allocations, 0u);
  EXPECT_EQ(device_->GetMemoryStats().objects_created, objects);
  context_->WaitForIdle();
}

}  // namespace
}  // namespace prismark::gfx
