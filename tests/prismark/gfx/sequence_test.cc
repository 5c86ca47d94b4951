// Random operations on the context, against a model that does the same on the CPU.

#include <random>

#include "tests/support/gfx/gfx_test.h"
#include "tests/support/newer_driver.h"

namespace prismark::gfx {
namespace {

// Textures and buffers hold the same 64 words, so either can be copied whole into the other. The
// shaders below spell the side out as 8 and must change along with it.
constexpr uint32_t kSide = 8;
constexpr uint32_t kWords = kSide * kSide;
constexpr size_t kCount = 3;

constexpr std::string_view kCommonGlsl = R"(
layout(binding = 0) uniform Constants { uint term; };
layout(binding = 1) uniform usampler2D picture;)";

// Unsigned arithmetic wraps modulo 2^32 in GLSL as in C++, so the model can be compared exactly,
// even with random words.
constexpr std::string_view kDrawGlsl = R"(
layout(binding = 2) readonly buffer Words { uint words[]; };
layout(location = 0) out uint value;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  value = texelFetch(picture, p, 0).r * 3u + words[p.y * 8 + p.x] + term;
})";

// One group of 8 by 8 covers all 64 words. Multiplying the old word by 5 makes a lost, repeated or
// misordered dispatch change the result.
constexpr std::string_view kDispatchGlsl = R"(
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 2) buffer Words { uint words[]; };
void main() {
  uint i = gl_LocalInvocationIndex;
  words[i] = words[i] * 5u + texelFetch(picture, ivec2(gl_LocalInvocationID.xy), 0).r + term;
})";

// Every operation is done twice, on the GPU objects and on plain vectors of words, and Compare()
// reads the objects back to see that both agree. The random numbers have a fixed seed and are
// drawn in a fixed order, so a failure comes back in the next run; adding a call to Pick() changes
// all steps after it.
class Sequence : public test::GfxTest {
 protected:
  template <typename T>
  struct Modelled {
    Ref<T> object;
    // Zeros to begin with, which is also what a new texture is expected to hold.
    std::vector<uint32_t> words = std::vector<uint32_t>(kWords);
  };

  Sequence() {
    draw_.Initialize(device(), {"draw", {kCommonGlsl, kDrawGlsl}, constants_});
    dispatch_.Initialize(device(), {"dispatch", {kCommonGlsl, kDispatchGlsl}, constants_});
    for (size_t i = 0; i < kCount; ++i) Replace(i);
  }

  // Gives 0 to count - 1; count must not be 0.
  uint32_t Pick(size_t count) { return random_() % count; }
  Rect PickRect() {
    const uint32_t x = Pick(kSide), y = Pick(kSide);
    // The size is at least 1 and stays inside the square: x = 5 leaves Pick(3), so the width is 1
    // to 3 and the right edge at most 8.
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), 1 + Pick(kSide - x),
            1 + Pick(kSide - y)};
  }

  // The old objects go while the GPU may still have work for them.
  void Replace(size_t i) {
    // Assigning the whole struct also resets the model's words to zero, to match the new texture.
    textures_[i] = {MakeTarget(kSide, kSide, Format::R32_UINT)};
    std::ranges::generate(buffers_[i].words, std::ref(random_));
    buffers_[i].object = UploadBuffer(buffers_[i].words);
    // The context would still draw with the old objects, while the model would look up the new
    // ones under the same index. Without a last draw, DrawAgain() does nothing until the next
    // Draw().
    if (last_draw_ &&
        (last_draw_->target == i || last_draw_->picture == i || last_draw_->buffer == i)) {
      last_draw_.reset();
    }
  }

  void Draw() {
    const size_t target = Pick(kCount);
    // The picture is one of the two other textures, because a draw must not sample its own target:
    // for target 2, a pick of 1 gives (2 + 1 + 1) % 3 = 1.
    last_draw_ = {target, (target + 1 + Pick(kCount - 1)) % kCount, Pick(kCount), PickRect()};
    ASSERT_TRUE(draw_.Draw(context(), textures_[target].object->target_view(),
                           {{"picture", textures_[last_draw_->picture].object},
                            {"Words", buffers_[last_draw_->buffer].object}},
                           last_draw_->area));
    ModelDraw();
  }

  // Everything that the last draw set must have survived whatever came since.
  void DrawAgain() {
    if (!last_draw_) return;
    // Only the vertex count is given. The model uses the words and the term as they are now, so
    // changes made since the last draw must reach this one.
    ASSERT_TRUE(context()->Draw(3));
    ModelDraw();
  }

  void ModelDraw() {
    const auto [target, picture, buffer, area] = *last_draw_;
    for (uint32_t n = 0; n < area.width * area.height; ++n) {
      // Turns a running number into a place in the area. With x = 2, y = 1 and width = 3, n = 4 is
      // row 1 + 1 and column 2 + 1, so i = 2 * 8 + 3 = 19.
      const uint32_t i = (area.y + n / area.width) * kSide + area.x + n % area.width;
      textures_[target].words[i] =
          textures_[picture].words[i] * 3 + buffers_[buffer].words[i] + term_;
    }
    // Each pixel of the area is one sample for the open query; nothing is hidden, so all of them
    // count.
    if (query_open_) queries_.back().second += area.width * area.height;
  }

  void Dispatch() {
    const auto& picture = textures_[Pick(kCount)];
    auto& buffer = buffers_[Pick(kCount)];
    ASSERT_TRUE(
        dispatch_.Dispatch(context(), {{"picture", picture.object}, {"Words", buffer.object}}, 1));
    for (uint32_t i = 0; i < kWords; ++i) {
      buffer.words[i] = buffer.words[i] * 5 + picture.words[i] + term_;
    }
  }

  void UpdateBuffer() {
    auto& buffer = buffers_[Pick(kCount)];
    const uint32_t first = Pick(kWords);
    // The span points into the model, so filling it updates the model and supplies the bytes to
    // upload at once.
    const auto words = std::span(buffer.words).subspan(first, 1 + Pick(kWords - first));
    std::ranges::generate(words, std::ref(random_));
    context()->UpdateBuffer(buffer.object, first * 4, AsBytes(words));
  }

  void Copy() {
    // The two indices always differ, so nothing is copied onto itself.
    const size_t from = Pick(kCount), to = (from + 1) % kCount;
    switch (Pick(4)) {
      case 0:
        context()->CopyBuffer(buffers_[from].object, 0, buffers_[to].object, 0, kWords * 4);
        buffers_[to].words = buffers_[from].words;
        break;
      case 1:
        context()->CopyTexture(textures_[from].object, textures_[to].object);
        textures_[to].words = textures_[from].words;
        break;
      case 2:
        context()->UpdateTexture(textures_[to].object, {}, BufferTexels{buffers_[from].object});
        textures_[to].words = buffers_[from].words;
        break;
      default:
        context()->ClearRenderTarget(textures_[to].object->target_view(), {7});
        std::ranges::fill(textures_[to].words, 7);
    }
  }

  void ToggleQuery() {
    query_open_ = !query_open_;
    if (!query_open_) return context()->EndQuery(queries_.back().first);
    // Some queries are begun again before their result was read.
    if (queries_.empty() || Pick(2)) {
      queries_.emplace_back(device()->CreateQuery("samples", QueryType::kOcclusion), 0);
    }
    // A query that is begun again forgets its earlier samples, and so must the model.
    queries_.back().second = 0;
    context()->BeginQuery(queries_.back().first);
  }

  // Durations span whatever comes between, render passes and submissions included.
  void ToggleDuration() {
    if (duration_open_) {
      context()->EndQuery(durations_.back());
    } else {
      durations_.push_back(device()->CreateQuery("duration", QueryType::kDuration));
      context()->BeginQuery(durations_.back());
    }
    duration_open_ = !duration_open_;
  }

  // The number of cases sets how often an operation comes: 3 of 17 steps draw and 3 repeat a draw,
  // while one finishes the frame.
  void Step() {
    switch (Pick(17)) {
      case 0:
      case 1:
      case 2:
        return Draw();
      case 3:
      case 4:
      case 5:
        return DrawAgain();
      case 6:
      case 7:
        return Dispatch();
      case 8:
      case 9:
        return UpdateBuffer();
      case 10:
        return Copy();
      case 11:
      case 12:
        // The assignment inside the call keeps the model's term equal to what is written.
        context()->WriteBuffer(constants_, term_ = random_());
        return;
      case 13:
        return ToggleQuery();
      case 14:
        return Pick(4) ? context()->Flush() : Replace(Pick(kCount));
      case 15:
        return ToggleDuration();
      default:
        context()->FinishFrame();
        // The constants do not outlast their frame: until they are written again, the shaders are
        // expected to read 0.
        term_ = 0;
    }
  }

  void Compare() {
    for (size_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(Read<uint32_t>(textures_[i].object).texels, textures_[i].words);
      ASSERT_EQ(ReadBuffer(buffers_[i].object), buffers_[i].words);
    }
  }

  void Run() {
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
      for (int i = 0; i < 40; ++i) Step();
      Compare();
    }
    // Queries left open are ended first, and results are read only once the GPU is idle.
    if (query_open_) ToggleQuery();
    if (duration_open_) ToggleDuration();
    context()->WaitForIdle();
    for (const auto& [query, samples] : queries_) EXPECT_EQ(query->GetSamples(), samples);
    for (const Ref<Query>& duration : durations_) EXPECT_GE(duration->GetMilliseconds(), 0.0);
  }

  struct LastDraw {
    size_t target, picture, buffer;
    Rect area;
  };

  std::mt19937 random_{1};
  // Initialized here so that it exists when the constructor's body passes it to both passes.
  const Ref<Buffer> constants_ = device()->CreateConstantBuffer("constants", 16);
  uint32_t term_ = 0;
  FullScreenPass draw_;
  ComputePass dispatch_;
  std::array<Modelled<Texture>, kCount> textures_;
  std::array<Modelled<Buffer>, kCount> buffers_;
  std::optional<LastDraw> last_draw_;
  std::vector<std::pair<Ref<Query>, uint64_t>> queries_;
  bool query_open_ = false;
  std::vector<Ref<Query>> durations_;
  bool duration_open_ = false;
};

using SequenceNewerDriver = Sequence;

TEST_F(Sequence, MatchesTheModel) { Run(); }
TEST_F(SequenceNewerDriver, MatchesTheModel) {
  if (!test::RunHereOnTheNewerDriver()) return;
  Run();
}

TEST_F(Sequence, SteadyFramesCreateNothing) {
  const auto query = device()->CreateQuery("samples", QueryType::kOcclusion);
  const auto fence = device()->CreateFence("frames");
  MemoryStats warm;
  for (uint64_t frame = 1; frame <= 200; ++frame) {
    context()->BeginQuery(query);
    for (int i = 0; i < 4; ++i) {
      context()->WriteBuffer(constants_, term_);
      UpdateBuffer();
      Draw();
      Dispatch();
    }
    context()->EndQuery(query);
    context()->EnqueueSignal(fence, frame);
    context()->FinishFrame();
    fence->Wait(frame);
    // The first 20 frames may still create objects and grow pools. After them the counts must
    // stand still for 180 frames; waiting on the fence in every frame keeps the GPU from falling
    // behind, which would call for more memory.
    if (frame == 20) warm = device()->GetMemoryStats();
  }
  const MemoryStats stats = device()->GetMemoryStats();
  EXPECT_EQ(stats.objects_created, warm.objects_created);
  EXPECT_EQ(stats.device_local.used_bytes + stats.host_visible.used_bytes,
            warm.device_local.used_bytes + warm.host_visible.used_bytes);
}

}  // namespace
}  // namespace prismark::gfx
