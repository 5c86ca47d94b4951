// Uploads and texture loads, until the GPU has finished, against the bare copies of the same bytes.
// The driver's threads count too.
#include <cstring>

#include "bench/support/ratio.h"
#include "qor/ui/vulkan/provider.h"
#include "tests/support/gpu_core/plain_textures.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

constexpr uint32_t kAddress = 0x1000000;
constexpr uint32_t kUploadBytes = 64 << 20;
constexpr uint32_t kSide = 1024;
// 1024 by 1024 texels of four bytes, 4 MiB.
constexpr uint32_t kTextureBytes = kSide * kSide * 4;

// The members depend on one another from top to bottom: the device comes from the provider, the
// functions from the device, and the rig uses the device. Their order must stay.
struct Host {
  // Writing every byte touches all the pages before any timing, so the first use of guest memory
  // isn't counted as part of an upload.
  Host() { std::memset(rig.guest.Guest(kAddress), 1, kUploadBytes); }

  const std::unique_ptr<ui::vulkan::VulkanProvider> provider =
      ui::vulkan::VulkanProvider::Create(true, false);
  const VulkanDevice& device = provider->device();
  const ui::vulkan::DeviceFunctions& vk = device.functions();
  test::TextureRig rig{device};
};

void Upload(benchmark::State& state) {
  Host host;
  const auto upload = [&] {
    // Without this, the pages would still count as present after the first upload and the request
    // would have nothing to copy.
    host.rig.shared_memory.InvalidateAllPages();
    host.rig.shared_memory.RequestRange(kAddress, kUploadBytes);
    host.rig.FinishFrame();
  };
  upload();
  for (auto _ : state) upload();
}
BENCHMARK(Upload)->MeasureProcessCPUTime();

void BareUpload(benchmark::State& state) {
  Host host;
  const auto staging = util::CreateDedicatedAllocationBuffer(
      host.device, kUploadBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, util::MemoryPurpose::kUpload);
  // The least that an upload can be: one memcpy into mapped memory and one buffer copy. The memcpy
  // is inside the timing because Upload also starts from guest memory.
  const auto upload = [&] {
    std::memcpy(staging->mapping, host.rig.guest.Guest(kAddress), kUploadBytes);
    util::SubmitAndWait(host.device, [&](VkCommandBuffer commands) {
      // The shared memory buffer is indexed by guest address, so the destination offset is the
      // address itself, while the staging buffer starts at 0.
      const VkBufferCopy copy{0, kAddress, kUploadBytes};
      host.vk.vkCmdCopyBuffer(commands, staging->buffer.get(), host.rig.shared_memory.buffer(), 1,
                              &copy);
    });
  };
  upload();
  for (auto _ : state) upload();
}
BENCHMARK(BareUpload)->MeasureProcessCPUTime();

// As after a resolve: the bytes are on the device already.
void Load(benchmark::State& state) {
  Host host;
  const auto load = [&] {
    // Fetch describes the same texture each time; what makes the next Bind load it again is the
    // mark below.
    host.rig.Bind(test::PlainTextures::Fetch(kAddress, kSide));
    host.rig.FinishFrame();
    // Comes after the frame, to make the texture out of date for the next iteration. It says that
    // the device wrote the range, so the following load reads it there and doesn't upload guest
    // memory again.
    host.rig.textures->MarkRangeAsResolved(kAddress, kTextureBytes);
  };
  // The first load differs from the timed ones, as no resolve has been marked yet, so it is kept
  // out of the loop.
  load();
  for (auto _ : state) load();
}
BENCHMARK(Load)->MeasureProcessCPUTime();

// Does in two plain steps what a load needs at least: a compute pass that copies the bytes into a
// linear buffer, then a copy from that buffer into an image.
void BareLoad(benchmark::State& state) {
  Host host;
  // Storage for the compute pass that writes it, transfer source for the image copy that reads it.
  const auto linear = util::CreateDedicatedAllocationBuffer(
      host.device, kTextureBytes,
      VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
      util::MemoryPurpose::kDeviceLocal);
  const auto image = util::CreateDedicatedAllocationImage(
      host.device,
      util::Image2DInfo(VK_FORMAT_R8G8B8A8_UNORM, {kSide, kSide}, VK_IMAGE_USAGE_TRANSFER_DST_BIT));
  Descriptors& descriptors = host.rig.services.descriptors;
  const auto layout = CreatePipelineLayout(
      host.device, {&descriptors.GetSingleTransientDescriptorLayout(
                        SingleTransientDescriptorLayout::kStorageBufferPairCompute),
                    1});
  const auto pipeline = test::CompileComputePipeline(host.device, layout.get(), R"(
      layout(local_size_x = 128) in;
      layout(binding = 0) readonly buffer Source { uvec4 source[]; };
      layout(binding = 1) writeonly buffer Dest { uvec4 dest[]; };
      void main() { dest[gl_GlobalInvocationID.x] = source[gl_GlobalInvocationID.x]; })");
  const VkDescriptorBufferInfo buffers[] = {
      {host.rig.shared_memory.buffer(), kAddress, kTextureBytes},
      {linear->buffer.get(), 0, kTextureBytes}};
  const VkDescriptorSet set = descriptors.WriteTransientStorageBuffers(buffers);
  const auto record = [&](VkCommandBuffer commands) {
    host.vk.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.get());
    host.vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, layout.get(), 0, 1,
                                    &set, 0, nullptr);
    // Each invocation copies a uvec4 of 16 bytes, so a group of 128 copies 2,048 bytes and 2,048
    // groups cover the 4 MiB.
    host.vk.vkCmdDispatch(commands, kTextureBytes / (128 * 16), 1, 1);
    // The image must be in the transfer layout before the copy. As every submission records this
    // anew, each one can start alike.
    util::RecordImageBarrier(host.device, commands, image->image.get(),
                             {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT}, util::kTransferDestination);
    const VkBufferImageCopy copy = util::WholeImageCopy({kSide, kSide});
    host.vk.vkCmdCopyBufferToImage(commands, linear->buffer.get(), image->image.get(),
                                   util::kTransferDestination.layout, 1, &copy);
  };
  util::SubmitAndWait(host.device, record);
  // The commands are recorded again in each iteration, so the time includes recording as well as
  // the wait for the device.
  for (auto _ : state) util::SubmitAndWait(host.device, record);
}
BENCHMARK(BareLoad)->MeasureProcessCPUTime();

const bench::Ratio kUpload("64 MiB of pages against memcpy and a buffer copy", "Upload",
                           "BareUpload", 2.5);
const bench::Ratio kLoad("a tiled texture against a compute copy and an image copy", "Load",
                         "BareLoad", 3);

}  // namespace
}  // namespace qor::graphics::vulkan
