// The device's work counts, so times are those of the whole process, driver threads included.
#include <memory>

#include "bench/support/ratio.h"
#include "qor/ui/vulkan/provider.h"
#include "tests/support/vulkan_targets/target_rig.h"

namespace qor::graphics::vulkan {
namespace {

using Format = xenos::ColorRenderTargetFormat;
using test::TargetRig;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kPitchTiles = kWidth / xenos::kEdramTileWidthSamples;
// 720 lines make 45 rows of tiles, which is where the benchmark argument 45 comes from.
constexpr uint32_t kTileRows = kHeight / xenos::kEdramTileHeightSamples;
// Four bytes a pixel: 3,686,400.
constexpr uint32_t kFrameBytes = kWidth * kHeight * 4;

const test::EdramView kFrame(Format::k_8_8_8_8, xenos::MsaaSamples::k1X, 0, kPitchTiles);

// The provider is made at the first call and kept until the program ends, so the reference stays
// valid and the benchmarks here share one device.
const VulkanDevice& Device() {
  static const auto provider =
      ui::vulkan::VulkanProvider::Create(/*with_gpu_emulation=*/true, /*with_presentation=*/false);
  return provider->device();
}

// A word in each invocation, in groups of a dump's size.
void BareCopy(benchmark::State& state) {
  TargetRig rig(Device());
  Services& services = rig.base.services;
  const auto layout = CreatePipelineLayout(
      Device(), {&services.descriptors.GetSingleTransientDescriptorLayout(
                     SingleTransientDescriptorLayout::kStorageBufferPairCompute),
                 1});
  const auto pipeline = test::CompileComputePipeline(Device(), layout.get(), R"(
      layout(local_size_x = 128) in;
      layout(binding = 0) readonly buffer Source { uint source[]; };
      layout(binding = 1) writeonly buffer Destination { uint destination[]; };
      void main() { destination[gl_GlobalInvocationID.x] = source[gl_GlobalInvocationID.x]; })");
  // Copies from the first frame's worth of the EDRAM buffer to the one right behind it. The ranges
  // don't overlap, but the buffer must hold two frames, 7,372,800 bytes.
  const VkDescriptorBufferInfo buffers[] = {{rig.cache.edram_buffer(), 0, kFrameBytes},
                                            {rig.cache.edram_buffer(), kFrameBytes, kFrameBytes}};
  const auto copy = [&] {
    const VkDescriptorSet set = services.descriptors.WriteTransientStorageBuffers(buffers);
    services.bound.BindExternalComputePipeline(pipeline.get());
    services.commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, layout.get(), 0, 1,
                                              &set);
    // 7,200 groups of 128 invocations make 921,600 words, one for each pixel. The division leaves
    // no remainder, so no word at the end is missed.
    services.commands.CmdVkDispatch(kWidth * kHeight / 128, 1, 1);
    rig.Finish();
  };
  // Run once untimed, so that first-use costs stay out of the loop.
  copy();
  for (auto _ : state) copy();
}
BENCHMARK(BareCopy)->MeasureProcessCPUTime();

// The argument is the rows of tiles.
void DumpAndResolve(benchmark::State& state) {
  TargetRig rig(Device());
  // The whole frame is bound and painted whatever the argument is, so a smaller resolve differs
  // only in the area it reads.
  rig.Bind({kFrame}, kTileRows);
  rig.Paint();
  // The destination is the same for every resolve, so its registers are set once, outside the
  // timing.
  rig.regs().Set(reg::RB_COPY_DEST_INFO{.copy_dest_format = xenos::TextureFormat::k_8_8_8_8});
  rig.regs().Set(reg::RB_COPY_DEST_PITCH{.copy_dest_pitch = kWidth, .copy_dest_height = kHeight});
  rig.regs()[regno::RB_COPY_DEST_BASE] = 0x1000000;
  const auto resolve = [&] {
    // 45 rows give 720 lines, and 5 give 80, a ninth of the frame.
    const auto height = static_cast<uint32_t>(state.range()) * xenos::kEdramTileHeightSamples;
    if (!rig.Resolve({0, 0, kWidth, height},
                     reg::RB_COPY_CONTROL{.copy_command = xenos::CopyCommand::kConvert})) {
      // If already the untimed resolve fails, the loop below doesn't run at all and the benchmark
      // reports the error.
      state.SkipWithError("the resolve failed");
    }
    rig.Finish();
  };
  resolve();
  for (auto _ : state) resolve();
}
BENCHMARK(DumpAndResolve)->Arg(45)->Arg(5)->MeasureProcessCPUTime();

void TransferThereAndBack(benchmark::State& state) {
  TargetRig rig(Device());
  // Same base, pitch and sample count as kFrame, and also 32 bits a pixel, so both views cover the
  // same tiles. Only the format differs, and that makes a change of binding move the contents.
  const test::EdramView other(Format::k_32_FLOAT, xenos::MsaaSamples::k1X, 0, kPitchTiles);
  // Gives all the tiles to kFrame first, so the transfers start from the same state for either
  // argument.
  rig.Bind({kFrame}, kTileRows);
  const auto transfer = [&] {
    rig.Bind({other}, state.range());
    // Going back within the same iteration leaves the tiles with kFrame again, so every iteration
    // does the same two transfers.
    rig.Bind({kFrame}, state.range());
    rig.Finish();
  };
  transfer();
  for (auto _ : state) transfer();
}
BENCHMARK(TransferThereAndBack)->Arg(45)->Arg(5)->MeasureProcessCPUTime();

const bench::Ratio kResolve("dump and resolve of 1280x720 against a bare copy", "DumpAndResolve/45",
                            "BareCopy", 5);
const bench::Ratio kSmallResolve("resolve of a ninth of the tiles against all", "DumpAndResolve/5",
                                 "DumpAndResolve/45", 0.25);
const bench::Ratio kSmallTransfer("transfer of a ninth of the tiles against all",
                                  "TransferThereAndBack/5", "TransferThereAndBack/45", 0.25);

}  // namespace
}  // namespace qor::graphics::vulkan
