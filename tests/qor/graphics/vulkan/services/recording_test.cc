/*
 * Checks barrier and state tracking by replaying the recorded commands into a table of lambdas
 * that turn driver calls into text. Barriers and BoundState write to one shared
 * DeferredCommandBuffer, which Replay() executes and empties, so an expectation covers only what
 * was recorded since the last replay. The trackers keep their knowledge across replays, which is
 * how a test shows that a repeated value is not sent again. The text gathers in a static list,
 * because the lambdas become plain function pointers and cannot capture the fixture. The shader
 * compiler is tested apart from all this, for its words and its error messages.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>

#include "qor/graphics/vulkan/services/barriers.h"
#include "qor/graphics/vulkan/services/bound_state.h"
#include "qor/graphics/vulkan/services/glsl_compiler.h"

namespace qor::graphics::vulkan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

template <typename T>
T Handle(uintptr_t number) {
  return reinterpret_cast<T>(number);
}

// Replays into a driver that only writes down what it is told.
class VulkanRecording : public testing::Test {
 protected:
  // Only the entries filled in here can be replayed, so a test that records another kind of
  // command needs a lambda for it first.
  std::vector<std::string> Replay() {
    ui::vulkan::DeviceFunctions vk;
    // Stage masks are printed in hex, buffers by offset and images by new layout. Access masks are
    // left out, so a wrong one would not show in the text.
    vk.vkCmdPipelineBarrier = [](auto, auto from, auto to, auto, auto, auto, uint32_t buffer_count,
                                 auto* buffers, uint32_t image_count, auto* images) {
      std::string text = fmt::format("barrier {:x}>{:x}", from, to);
      for (const auto& one : std::span(buffers, buffer_count))
        text += fmt::format(" @{}", one.offset);
      for (const auto& one : std::span(images, image_count)) {
        text += fmt::format(" L{}", static_cast<int>(one.newLayout));
      }
      calls_.push_back(text);
    };
    vk.vkCmdBeginRenderPass = [](auto...) { calls_.push_back("begin pass"); };
    vk.vkCmdEndRenderPass = [](auto) { calls_.push_back("end pass"); };
    // Reads the stencil attachment without a check, so a dynamic target used with this fixture
    // needs a depth_stencil view.
    vk.vkCmdBeginRenderingKHR = [](auto, const VkRenderingInfo* info) {
      calls_.push_back(fmt::format("begin rendering {} {}", info->pColorAttachments != nullptr,
                                   fmt::ptr(info->pStencilAttachment->imageView)));
    };
    vk.vkCmdEndRenderingKHR = [](auto) { calls_.push_back("end rendering"); };
    vk.vkCmdBindPipeline = [](auto...) { calls_.push_back("pipeline"); };
    vk.vkCmdSetViewport = [](auto, auto, auto, const VkViewport* viewport) {
      calls_.push_back(fmt::format("viewport {}", viewport->x));
    };
    vk.vkCmdBindDescriptorSets = [](auto, auto, auto, uint32_t first, uint32_t count, auto...) {
      calls_.push_back(fmt::format("sets {}+{}", first, count));
    };
    vk.vkCmdSetBlendConstants = [](auto, const float* constants) {
      calls_.push_back(fmt::format("blend {}", constants[0]));
    };
    vk.vkCmdSetDepthBias = [](auto, float constant, auto...) {
      calls_.push_back(fmt::format("bias {}", constant));
    };
    vk.vkCmdSetStencilCompareMask = [](auto...) { calls_.push_back("compare"); };
    vk.vkCmdSetStencilWriteMask = [](auto...) { calls_.push_back("write"); };
    vk.vkCmdSetStencilReference = [](auto, uint32_t faces, uint32_t value) {
      calls_.push_back(fmt::format("reference {}={}", faces, value));
    };
    // The null command buffer will do because no lambda looks at it. Without the reset the next
    // replay would repeat these commands, and the exchange leaves the static list empty for the
    // next replay or test.
    commands_.Execute(vk, VK_NULL_HANDLE);
    commands_.Reset();
    return std::exchange(calls_, {});
  }

  static constexpr DynamicStates kRasterizing{
      .depth_bias = true, .blend_constants = true, .stencil = true};
  static constexpr DynamicStates kDiscarding{.depth_bias = true};

  static inline std::vector<std::string> calls_;
  // Declared ahead of the two trackers, which are constructed from it.
  DeferredCommandBuffer commands_{/*initial_size_bytes=*/0};
  Barriers barriers_{commands_};
  BoundState bound_{commands_};
};

TEST_F(VulkanRecording, BufferBarriersShareACommandUnlessTheyOverlap) {
  const auto buffer = Handle<VkBuffer>(1);
  EXPECT_FALSE(barriers_.PushBufferMemoryBarrier(buffer, 0, 16, {1, 1}, {1, 1}));
  EXPECT_FALSE(barriers_.SubmitBarriers(false));
  // The first two cover the same range and merge into one barrier, with source stages 2 | 8 = a.
  // The third starts where they end, so it shares their command. The fourth lies inside the
  // third's open-ended range and needs a command of its own; its zero stages become 1, top of
  // pipe, and 2000, bottom of pipe.
  barriers_.PushBufferMemoryBarrier(buffer, 0, 16, {2, 1}, {4, 2});
  barriers_.PushBufferMemoryBarrier(buffer, 0, 16, {8, 1}, {4, 2});
  barriers_.PushBufferMemoryBarrier(buffer, 16, VK_WHOLE_SIZE, {2, 1}, {4, 2});
  barriers_.PushBufferMemoryBarrier(buffer, 64, 4, {0, 1}, {0, 2});
  EXPECT_TRUE(barriers_.SubmitBarriers(false));
  EXPECT_THAT(Replay(), ElementsAre("barrier a>4 @0 @16", "barrier 1>2000 @64"));
}

TEST_F(VulkanRecording, AnImageThatGoesBackAndForthEndsWhereItWasLastSent) {
  const auto image = Handle<VkImage>(1);
  const ImageUse a{2, 0, VK_IMAGE_LAYOUT_GENERAL}, b{4, 0, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL};
  const VkImageSubresourceRange depth = util::WholeImage(VK_IMAGE_ASPECT_DEPTH_BIT);
  // Each of these transitions starts from the layout the last one left, so they must stay in
  // separate commands and in order. Layout 7 is transfer destination and 1 is general. The stencil
  // aspect overlaps no depth range and can join the last command.
  barriers_.PushImageMemoryBarrier(image, depth, a, b);
  barriers_.PushImageMemoryBarrier(image, depth, b, a);
  barriers_.PushImageMemoryBarrier(image, depth, a, b);
  barriers_.PushImageMemoryBarrier(image, util::WholeImage(VK_IMAGE_ASPECT_STENCIL_BIT), a, b);
  barriers_.SubmitBarriers(false);
  EXPECT_THAT(Replay(), ElementsAre("barrier 2>4 L7", "barrier 4>2 L1", "barrier 2>4 L7 L7"));
}

TEST_F(VulkanRecording, APassStaysOpenUntilABarrierOrAnotherPassEndsIt) {
  const PassTarget classic{Handle<VkRenderPass>(1), Handle<VkFramebuffer>(2)};
  const PassTarget dynamic{.depth_stencil = Handle<VkImageView>(3)};
  // The repeated classic target adds nothing, while the dynamic one ends the pass and puts a
  // 700>700 barrier, the fragment test and colour output stages, before its own begin. Later the
  // pending buffer barrier closes even an unchanged target, since it has to be recorded outside
  // the pass.
  for (const PassTarget& target : {classic, classic, dynamic}) {
    barriers_.SubmitBarriersAndEnterRenderTargetCacheRenderPass(target);
  }
  barriers_.PushBufferMemoryBarrier(Handle<VkBuffer>(1), 0, 4, {2, 1}, {4, 2});
  barriers_.SubmitBarriersAndEnterRenderTargetCacheRenderPass(dynamic);
  barriers_.SubmitBarriers(/*force_end_render_pass=*/true);
  EXPECT_THAT(Replay(),
              ElementsAre("begin pass", "end pass", "barrier 700>700", "begin rendering false 0x3",
                          "end rendering", "barrier 2>4 @0", "barrier 700>700",
                          "begin rendering false 0x3", "end rendering"));
}

TEST_F(VulkanRecording, StateIsRecordedWhenItChangesOrAnotherPipelineHasDisturbedIt) {
  const auto set = Handle<VkDescriptorSet>;
  const auto draw = [&](uintptr_t constants, uint32_t back_reference) {
    bound_.BindGuestPipeline(Handle<VkPipeline>(1), kRasterizing);
    bound_.BindGuestDescriptorSets(VK_NULL_HANDLE,
                                   {set(1), set(constants), VK_NULL_HANDLE, set(9)});
    bound_.SetStencil({.reference = 5}, {.reference = back_reference});
    return Replay();
  };
  // The null set at index 2 splits the bind into 0 to 1 and 3. The references differ by face, so
  // front (1) and back (2) are set apart; once they are equal, one call with faces 3 does for
  // both.
  EXPECT_THAT(draw(2, 6), ElementsAre("pipeline", "sets 0+2", "sets 3+1", "compare", "write",
                                      "reference 1=5", "reference 2=6"));
  EXPECT_THAT(draw(2, 6), IsEmpty());
  EXPECT_THAT(draw(3, 5), ElementsAre("sets 1+1", "reference 3=5"));
  // A pipeline from outside leaves sets and stencil unknown, so the same draw that would have
  // recorded nothing sends them all again.
  bound_.BindExternalGraphicsPipeline(Handle<VkPipeline>(2));
  EXPECT_THAT(draw(3, 5), ElementsAre("pipeline", "pipeline", "sets 0+2", "sets 3+1", "compare",
                                      "write", "reference 3=5"));
}

// A pipeline that discards its primitives has no fragment state: nothing of it may be set while it
// is bound, and its bind leaves the command buffer's values unknown to the next pipeline.
TEST_F(VulkanRecording, StateThatAPipelineLacksIsLeftAloneAndSetAgainForTheNext) {
  // The pipeline is bound first, because its dynamic states decide which of the values after it
  // may be recorded.
  const auto draw = [&](uintptr_t pipeline, DynamicStates dynamic, float value) {
    bound_.BindGuestPipeline(Handle<VkPipeline>(pipeline), dynamic);
    bound_.SetDepthBias(value, 0);
    bound_.SetBlendConstants({value, 0, 0, 0});
    bound_.SetStencil({.reference = 1}, {.reference = 1});
    return Replay();
  };
  EXPECT_THAT(draw(1, kRasterizing, 1),
              ElementsAre("pipeline", "bias 1", "blend 1", "compare", "write", "reference 3=1"));
  EXPECT_THAT(draw(2, kDiscarding, 1), ElementsAre("pipeline"));
  // Depth bias is dynamic in both kinds of pipeline, so it is set here and need not be repeated
  // when the rasterizing pipeline returns. The blend value 2 has to wait until then.
  EXPECT_THAT(draw(2, kDiscarding, 2), ElementsAre("bias 2"));
  // The same values as before the discarding pipeline, and a value that changed meanwhile.
  EXPECT_THAT(draw(1, kRasterizing, 2),
              ElementsAre("pipeline", "blend 2", "compare", "write", "reference 3=1"));
  EXPECT_THAT(draw(3, kRasterizing, 2), ElementsAre("pipeline"));

  // Nor does a draw without the stencil test set anything under a discarding pipeline.
  bound_.BindGuestPipeline(Handle<VkPipeline>(2), kDiscarding);
  bound_.EnsureStencilIsSet();
  EXPECT_THAT(Replay(), ElementsAre("pipeline"));
  bound_.BindGuestPipeline(Handle<VkPipeline>(1), kRasterizing);
  // The discarding pipeline left the stencil values unknown, so they are set here, with reference
  // 0 although the last draw asked for 1.
  bound_.EnsureStencilIsSet();
  EXPECT_THAT(Replay(), ElementsAre("pipeline", "compare", "write", "reference 3=0"));
}

TEST_F(VulkanRecording, AViewportIsComparedAsNumbers) {
  const auto set = [&](float x) {
    bound_.SetViewport({x, 0, 8, 8, 0, 1});
    return Replay();
  };
  EXPECT_THAT(set(0.0f), ElementsAre("viewport 0"));
  // Negative zero equals zero, so nothing is sent, though the bytes differ. NaN never equals
  // itself, so it is sent both times; a comparison of bytes would get both cases the other way
  // round.
  EXPECT_THAT(set(-0.0f), IsEmpty());
  EXPECT_THAT(set(NAN), ElementsAre("viewport nan"));
  EXPECT_THAT(set(NAN), ElementsAre("viewport nan"));
  EXPECT_THAT(set(1.0f), ElementsAre("viewport 1"));
  EXPECT_THAT(set(1.0f), IsEmpty());
}

TEST(VulkanGlsl, GivesWordsOrTheReason) {
  std::vector<uint32_t> words;
  std::string error;
  const auto compile = [&](uint32_t stage, const std::string& body) {
    return CompileGlslToSpirv(VkShaderStageFlagBits(stage), "#version 450\n" + body, words, error);
  };
  // The mask 17 is vertex and fragment together (1 | 16), which is no single stage. The next two
  // sources fail at different steps: the include while parsing, the missing main only at the link.
  // The words stay empty through all three failures.
  EXPECT_FALSE(compile(17, "void main() {}"));
  EXPECT_EQ(error, "Unsupported Vulkan shader stage mask 17");
  EXPECT_FALSE(compile(VK_SHADER_STAGE_VERTEX_BIT, "#include \"other\"\nvoid main() {}"));
  EXPECT_THAT(error, testing::StartsWith("glslang shader parse failed: "));
  EXPECT_FALSE(compile(VK_SHADER_STAGE_VERTEX_BIT, "void other() {}"));
  EXPECT_THAT(error, testing::StartsWith("glslang program link failed: "));
  EXPECT_THAT(words, IsEmpty());
  ASSERT_TRUE(compile(VK_SHADER_STAGE_COMPUTE_BIT, "void main() {}"));
  // A SPIR-V module starts with this magic number.
  EXPECT_EQ(words.front(), 0x07230203u);
}

}  // namespace
}  // namespace qor::graphics::vulkan
