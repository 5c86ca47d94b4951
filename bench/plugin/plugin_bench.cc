/*
 * Times a Vulkan backend, loaded as a plugin, while it works through packets that only set float
 * constants, and holds that against a plain byte-swapping copy of as many words. The packets are
 * stored in guest memory once. Each timed iteration then submits one indirect-buffer call to them
 * and waits for the ring's read position to catch up with its write position. The ratio at the end
 * finds both benchmarks by their registered names.
 */
#include <thread>
#include <vector>

#include "bench/support/ratio.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/guest/register_numbers.h"
#include "qor/system/gpu_plugin.h"
#include "tests/support/gpu/gpu_machine.h"
#include "tests/support/gpu/guest_ring.h"

namespace qor::graphics {
namespace {

using test::PacketStream;

constexpr uint32_t kConstantsAddress = 0x100000;
// Whole float-constant windows, as a game sets them for each of its passes.
constexpr uint32_t kRunWords = 1024;
constexpr uint32_t kRuns = 512;

PacketStream LongConstantRuns() {
  PacketStream stream;
  for (uint32_t run = 0; run < kRuns; ++run) {
    // Four words make one constant, so even runs start at constant 0 and odd runs at constant 1024
    // / 4 = 256.
    stream.Registers(regno::FloatConstant(run % 2 * (kRunWords / 4)),
                     PacketStream::Words(kRunWords, run));
  }
  return stream;
}

void VulkanConstantRuns(benchmark::State& state) {
  system::LoadedGpuPlugin plugin = system::LoadGpuPlugin("vnnative", "vulkan");
  if (!plugin.graphics) {
    state.SkipWithError(plugin.error.c_str());
    return;
  }
  test::GpuMachine machine(std::move(plugin.graphics));
  test::GuestRing ring(machine.graphics(), machine.memory());
  const PacketStream runs = LongConstantRuns();
  runs.StoreTo(machine.memory().TranslatePhysical(kConstantsAddress));
  const PacketStream call = PacketStream().IndirectBuffer(kConstantsAddress, runs.size());
  // The backend's set-up, which builds its pipelines, is no part of the runs.
  ring.Run(call);
  // The last run, 511, is odd and so lands at constant 256, where its first word has to read 511.
  if (test::ReadGpuRegister(regno::FloatConstant(kRunWords / 4)) != kRuns - 1) {
    state.SkipWithError("the runs did not reach the registers");
    return;
  }
  for (auto _ : state) {
    ring.Submit(call);
    while (ring.read_position() != ring.write_position()) std::this_thread::yield();
  }
}
// The benchmark's thread mostly waits, so wall time is what counts.
BENCHMARK(VulkanConstantRuns)->UseRealTime();

// The same words swapped into a register-sized destination.
void ByteSwappingCopy(benchmark::State& state) {
  std::vector<uint32_t> source(kRuns * kRunWords, 0x01020304);
  std::vector<uint32_t> registers(2 * kRunWords);
  for (auto _ : state) {
    for (uint32_t run = 0; run < kRuns; ++run) {
      // The source is read straight through, 2 MiB in all, while the destination alternates
      // between two windows as the registers do.
      memory::copy_and_swap_32_unaligned(registers.data() + run % 2 * kRunWords,
                                         source.data() + run * kRunWords, kRunWords);
    }
    benchmark::DoNotOptimize(registers.data());
  }
}
BENCHMARK(ByteSwappingCopy)->UseRealTime();

const bench::Ratio kConstants(
    "long constant runs on the Vulkan backend against a byte-swapping copy", "VulkanConstantRuns",
    "ByteSwappingCopy", 4);

}  // namespace
}  // namespace qor::graphics
