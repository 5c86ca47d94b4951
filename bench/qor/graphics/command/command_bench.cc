#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <future>
#include <thread>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "plugin/null_graphics.h"
#include "prismark/capture/tracker/packet_scan.h"
#include "tests/support/gpu/gpu_machine.h"
#include "tests/support/gpu/guest_ring.h"

namespace qor::graphics {
namespace {

using test::PacketStream;
using SteadyClock = std::chrono::steady_clock;

constexpr uint32_t kMicrocodeAddress = 0x10000;
constexpr uint32_t kFrameAddress = 0x100000;
constexpr int kWakeUps = 500;
// Long enough for the woken side to have fallen asleep again.
constexpr std::chrono::microseconds kPause{500};

struct NullGpu {
  NullGpu() { machine.graphics().SetHostRendering(false); }

  void Spin() const {
    while (ring.read_position() != ring.write_position()) std::this_thread::yield();
  }

  CommandProcessor& processor() {
    return *static_cast<GraphicsSystem&>(machine.graphics()).command_processor();
  }

  // Runs `call` on the processor's thread and returns its result.
  template <typename Call>
  auto InThread(Call call) {
    std::promise<decltype(call())> result;
    processor().CallInThread([&] { result.set_value(call()); });
    return result.get_future().get();
  }

  test::GpuMachine machine{std::make_unique<varnok::gpu::NullGraphicsSystem>()};
  test::GuestRing ring{machine.graphics(), machine.memory()};
};

// The processor time that a thread has used, read from any thread.
class ThreadClock {
 public:
  ThreadClock() { pthread_getcpuclockid(pthread_self(), &id_); }

  double Seconds() const {
    timespec now{};
    clock_gettime(id_, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
  }

 private:
  clockid_t id_{};
};

// A frame's draws, each with its own constants, and new shaders for every fourth.
PacketStream TypicalFrame() {
  PacketStream frame;
  for (uint32_t draw = 0; draw < 4000; ++draw) {
    if (draw % 4 == 0) {
      frame.LoadShader(xenos::ShaderType::kVertex, kMicrocodeAddress, 120 + draw % 60);
      frame.LoadShader(xenos::ShaderType::kPixel, kMicrocodeAddress, 60 + draw % 60);
    }
    frame.Registers(regno::FloatConstant(0), PacketStream::Words(48, draw));
    frame.Registers(regno::TextureFetchConstant(0), PacketStream::Words(12, draw));
    frame.Registers(regno::RB_DEPTHCONTROL, PacketStream::Words(4, draw));
    frame.DrawIndexed(xenos::PrimitiveType::kTriangleList, 300, 0, xenos::IndexFormat::kInt16);
  }
  return frame;
}

// Counts the processor time of the processor's thread, which does all of the frame's work, as the
// scans below count that of theirs: the thread that waits for it only spins.
void ExecuteFrame(benchmark::State& state) {
  NullGpu gpu;
  const PacketStream frame = TypicalFrame();
  frame.StoreTo(gpu.machine.memory().TranslatePhysical(kFrameAddress));
  const PacketStream call = PacketStream().IndirectBuffer(kFrameAddress, frame.size());
  const ThreadClock processor = gpu.InThread([] { return ThreadClock(); });
  for (auto _ : state) {
    const double start = processor.Seconds();
    gpu.ring.Submit(call);
    gpu.Spin();
    state.SetIterationTime(processor.Seconds() - start);
  }
}

// The least that a scan does: it walks the packets and lists their register writes.
void ListWrites(benchmark::State& state) {
  const PacketStream frame = TypicalFrame();
  std::vector<uint32_t> words(frame.size());
  frame.StoreTo(words.data());
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (auto _ : state) {
    writes.clear();
    for (size_t at = 0; at < words.size();) {
      const pm4::Header header{ByteSwap(words[at++])};
      if (header.type() == pm4::PacketType::kRegisterRun) {
        for (uint32_t i = 0; i < header.payload_words(); ++i) {
          writes.emplace_back(header.base_register() + i, ByteSwap(words[at + i]));
        }
      }
      at += header.payload_words();
    }
    benchmark::DoNotOptimize(writes.data());
  }
}

// What the renderer does with the same packets on every normal frame.
void ScanFrame(benchmark::State& state) {
  const PacketStream frame = TypicalFrame();
  std::vector<uint32_t> memory(kFrameAddress / 4 + frame.size());
  frame.StoreTo(memory.data() + kFrameAddress / 4);
  const auto* base = reinterpret_cast<const uint8_t*>(memory.data());
  prismark::PacketScan scan;
  for (auto _ : state) {
    scan.Clear();
    prismark::ScanPackets(base, {kFrameAddress, kFrameAddress + 4 * frame.size()}, scan);
    benchmark::DoNotOptimize(scan.writes.data());
  }
}
// The frame and both scans swing with a loaded machine's moment more than they differ.
const bench::Turns kFrameTurns(9, {{"ExecuteFrame", ExecuteFrame, 100, /*manual_time=*/true},
                                   {"ScanFrame", ScanFrame, 150},
                                   {"ListWrites", ListWrites, 300}});

// Of the processor's thread, in a frame whose shaders it has met before.
double AllocationsOfAKnownFrame() {
  NullGpu gpu;
  const PacketStream frame = TypicalFrame();
  frame.StoreTo(gpu.machine.memory().TranslatePhysical(kFrameAddress));
  const PacketStream call = PacketStream().IndirectBuffer(kFrameAddress, frame.size());
  const auto count_on_thread = [&gpu] { return gpu.InThread(bench::AllocationCount); };
  gpu.ring.Submit(call);
  gpu.Spin();
  const uint64_t before = count_on_thread();
  gpu.ring.Submit(call);
  gpu.Spin();
  return static_cast<double>(count_on_thread() - before);
}

template <typename RoundTrip>
double MedianSeconds(RoundTrip round_trip) {
  std::vector<SteadyClock::duration> times;
  for (int i = 0; i < kWakeUps; ++i) {
    std::this_thread::sleep_for(kPause);
    const auto start = SteadyClock::now();
    round_trip();
    times.push_back(SteadyClock::now() - start);
  }
  std::ranges::sort(times);
  return std::chrono::duration<double>(times[kWakeUps / 2]).count();
}

double WriteBackLatency() {
  NullGpu gpu;
  const PacketStream filler = PacketStream().Raw({pm4::kType2Header});
  return MedianSeconds([&] {
    gpu.ring.Submit(filler);
    gpu.Spin();
  });
}

double ConditionVariableRoundTrip() {
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  const auto pass = [&](bool value) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return asked != value; });
    asked = value;
    lock.unlock();
    changed.notify_one();
  };
  const std::jthread peer([&] {
    for (int i = 0; i < kWakeUps; ++i) pass(false);
  });
  return MedianSeconds([&] {
    pass(true);
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !asked; });
  });
}

double IdlePercentOfACore() {
  const NullGpu gpu;
  const std::clock_t start = std::clock();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return 100.0 * (std::clock() - start) / CLOCKS_PER_SEC;
}

const bench::Ratio kFrame("a frame without host rendering against the renderer's scan of it",
                          "ExecuteFrame", "ScanFrame", 3);
const bench::Ratio kBareFrame("a frame without host rendering against listing its writes",
                              "ExecuteFrame", "ListWrites", 3);
const bench::Ratio kFrameAllocations("allocations of a frame with known shaders",
                                     AllocationsOfAKnownFrame, 0);
const bench::Ratio kLatency(
    "read-pointer write-back against a condition-variable round trip",
    [] { return WriteBackLatency() / ConditionVariableRoundTrip(); }, 3);
const bench::Ratio kIdle("percent of a core while idle", IdlePercentOfACore, 2);

}  // namespace
}  // namespace qor::graphics
