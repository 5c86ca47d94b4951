// A frame of tiny draws through the plug-in, against a loop that makes the same Vulkan calls with
// the objects that the plug-in was seen to use.

#include <cstring>

#include "bench/support/ratio.h"
#include "qor/graphics/spirv/system_constants.h"
#include "qor/ui/vulkan/descriptor_pools.h"
#include "tests/support/vulkan_backend/scene.h"

namespace {

namespace spirv = qor::graphics::spirv;
namespace vulkan = qor::ui::vulkan;
using test::Scene;

// No more, because the older software driver takes milliseconds for each change of a constant.
constexpr uint32_t kDraws = 1000;
// Vulkan lets no device ask for a larger offset alignment than 256 for uniform or storage buffers,
// so every multiple of this is a valid offset.
constexpr VkDeviceSize kConstantStride = 256;

// The functions as they were before Watch. The hooks are lambdas without captures, as plain
// function pointers require, so they can reach this table and g_seen only as globals.
vulkan::DeviceFunctions g_real;
// What the hooks saw last. The handles belong to the backend of the current Rig and are of use
// only while it lives; each new Rig fills this again.
struct {
  VkDescriptorSetLayout constants_layout;
  VkPipelineLayout layout;
  VkPipeline pipeline;
  VkDescriptorSet memory_set;
  std::array<VkWriteDescriptorSet, spirv::kConstantBindingCount> writes;
  std::array<VkDescriptorBufferInfo, spirv::kConstantBindingCount> buffers;
  VkRenderingInfo rendering;
  VkRenderingAttachmentInfo color;
} g_seen;

// Puts hooks in the table that note their arguments and pass the call on. The table must hold the
// real functions on entry: with hooks already in it, g_real would point at them and they would
// call themselves without end.
void Watch(vulkan::DeviceFunctions& vk) {
  g_real = vk;
  vk.vkCreatePipelineLayout = [](VkDevice device, const auto* info, auto... rest) {
    // Other pipeline layouts may be made too; only one with the full number of sets has the
    // constants layout at this index.
    if (info->setLayoutCount == spirv::kSetCount) {
      g_seen.constants_layout = info->pSetLayouts[spirv::kSetConstants];
    }
    return g_real.vkCreatePipelineLayout(device, info, rest...);
  };
  vk.vkCmdBindPipeline = [](auto commands, auto point, VkPipeline pipeline) {
    g_real.vkCmdBindPipeline(commands, point, g_seen.pipeline = pipeline);
  };
  vk.vkCmdBindDescriptorSets = [](auto commands, auto point, auto layout, uint32_t first,
                                  uint32_t count, auto* sets, auto... rest) {
    g_seen.layout = layout;
    g_seen.memory_set = sets[0];
    g_real.vkCmdBindDescriptorSets(commands, point, layout, first, count, sets, rest...);
  };
  vk.vkUpdateDescriptorSets = [](auto device, uint32_t count, auto* writes, auto... rest) {
    // Takes only an update that writes all constant bindings at once; updates of another size pass
    // through unrecorded.
    for (uint32_t i = 0; count == g_seen.writes.size() && i < count; ++i) {
      g_seen.writes[i] = writes[i];
      // The caller's buffer infos need to live only for the call, so they are copied and the kept
      // write is pointed at the copy. A later change to buffers[i] therefore changes what
      // writes[i] binds, which Bare relies on.
      g_seen.writes[i].pBufferInfo = &(g_seen.buffers[i] = *writes[i].pBufferInfo);
    }
    g_real.vkUpdateDescriptorSets(device, count, writes, rest...);
  };
  vk.vkCmdBeginRenderingKHR = [](auto commands, const VkRenderingInfo* info) {
    g_seen.rendering = *info;
    // The attachment is copied for the same reason, since the kept info would otherwise point into
    // memory of the caller.
    g_seen.rendering.pColorAttachments = &(g_seen.color = info->pColorAttachments[0]);
    g_real.vkCmdBeginRenderingKHR(commands, info);
  };
}

// A backend that has made one draw of a pixel, and is idle.
struct Rig {
  // The first run happens unwatched, so g_seen describes the draw and not the setup. The members
  // are built before this body in the order of their declaration, which matters because the device
  // and the scene both refer to the backend.
  Rig() {
    scene.Run();
    Watch(device.functions());
    // With corners at 0 and 2, only the pixel centre (0.5, 0.5) lies inside. The centres (1.5,
    // 0.5) and (0.5, 1.5) fall on the long edge, which the fill rule leaves out.
    scene.Draw(Scene::PrimitiveType::kTriangleList, {{0, 0}, {2, 0}, {0, 2}}).Run();
    vulkan::util::WaitForGraphicsQueue(device);
    // Takes the hooks out again, so the timed calls don't pay for them and g_seen stays as the one
    // draw left it.
    device.functions() = g_real;
  }

  test::VulkanBackend backend{{.with_presenter = false, .with_validation = false}};
  vulkan::VulkanDevice& device = backend.device();
  Scene scene{backend};
};

void Backend(benchmark::State& state) {
  Rig rig;
  for (uint32_t i = 0; i < kDraws; ++i) {
    // The new colour before each draw changes a constant, so the constants of the previous draw
    // can't simply be used again. The vertices are still those of the draw in Rig.
    rig.scene.Color(i).packets().Draw(Scene::PrimitiveType::kTriangleList, 3);
  }
  // The packets are built once, outside the timing, and the same stream is replayed by each run.
  const test::PacketStream frame = rig.scene.Present().packets();
  const auto run = [&] {
    rig.backend.Run(frame);
    // Waits for the device, as SubmitAndWait does in Bare, so both times reach to the end of the
    // work.
    vulkan::util::WaitForGraphicsQueue(rig.device);
  };
  // An untimed run first takes whatever has to be made only once.
  run();
  for (auto _ : state) run();
}

// Sets everything that stays the same over the draws. Dynamic state doesn't carry over from one
// command buffer to another, so it has to be set here even though the plug-in set it for its own
// draw.
void BeginBarePass(const vulkan::DeviceFunctions& vk, VkCommandBuffer commands) {
  const VkViewport viewport{0, 0, Scene::kWidth, Scene::kHeight, 0, 1};
  const VkRect2D scissor{{0, 0}, {Scene::kWidth, Scene::kHeight}};
  const float blend_constants[4] = {};
  vk.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, g_seen.pipeline);
  vk.vkCmdSetViewport(commands, 0, 1, &viewport);
  vk.vkCmdSetScissor(commands, 0, 1, &scissor);
  vk.vkCmdSetDepthBias(commands, 0, 0, 0);
  vk.vkCmdSetBlendConstants(commands, blend_constants);
  for (auto set :
       {vk.vkCmdSetStencilCompareMask, vk.vkCmdSetStencilWriteMask, vk.vkCmdSetStencilReference}) {
    set(commands, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
  }
  vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, g_seen.layout, 0, 1,
                             &g_seen.memory_set, 0, nullptr);
  vk.vkCmdBeginRenderingKHR(commands, &g_seen.rendering);
}

void Bare(benchmark::State& state) {
  Rig rig;
  const vulkan::DeviceFunctions& vk = rig.device.functions();
  // Of the type that the plug-in chose for its constants on this device.
  const VkDescriptorType constants_type = g_seen.writes[0].descriptorType;
  // Both usages, because constants_type may be either kind of buffer. A thousand strides make
  // 256,000 bytes.
  const auto colors = vulkan::util::CreateDedicatedAllocationBuffer(
      rig.device, kDraws * kConstantStride,
      VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
      vulkan::util::MemoryPurpose::kUpload);
  const VkDescriptorPoolSize count{constants_type, spirv::kConstantBindingCount};
  // One set for each draw, since writing to a set that a recorded draw already uses would
  // invalidate the command buffer.
  vulkan::SingleLayoutDescriptorSetPool sets(rig.device, kDraws, {&count, 1},
                                             g_seen.constants_layout);
  for (uint32_t i = 0; i < kDraws; ++i) sets.Allocate();

  const auto record = [&](VkCommandBuffer commands) {
    BeginBarePass(vk, commands);
    for (uint32_t i = 0; i < kDraws; ++i) {
      // Draw 250 writes the colour 0.25 at offset 64,000, and so every draw has a value and a
      // place of its own.
      const Scene::Float4 color{i / float{kDraws}};
      std::memcpy(colors->mapping + i * kConstantStride, &color, sizeof(color));
      // Only this binding changes; the others keep the buffers of the plug-in's draw. The write at
      // this index already points here, so it needs no change, provided that the writes are in the
      // order of the bindings.
      g_seen.buffers[spirv::kBindingPixelFloatConstants] = {colors->buffer.get(),
                                                            i * kConstantStride, sizeof(color)};
      const VkDescriptorSet set = sets.Get(i);
      for (VkWriteDescriptorSet& write : g_seen.writes) write.dstSet = set;
      vk.vkUpdateDescriptorSets(rig.device.device(), g_seen.writes.size(), g_seen.writes.data(), 0,
                                nullptr);
      // Rebinds the constants alone. The memory set from BeginBarePass stays bound, because the
      // layout is the same.
      vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, g_seen.layout,
                                 spirv::kSetConstants, 1, &set, 0, nullptr);
      vk.vkCmdDraw(commands, 3, 1, 0, 0);
    }
    vk.vkCmdEndRenderingKHR(commands);
  };
  // Recording is part of the time. The wait also means that the sets and the mapped colours are
  // out of use when the next iteration rewrites them.
  for (auto _ : state) vulkan::util::SubmitAndWait(rig.device, record);
}

// Real time, because the processor time of this thread would leave out the wait for the device.
BENCHMARK(Backend)->UseRealTime()->Iterations(1);
BENCHMARK(Bare)->UseRealTime()->Iterations(1);
const bench::Ratio kDrawIssue("1,000 draws from ring to fence against bare Vulkan", "Backend",
                              "Bare", 1.5);

}  // namespace
