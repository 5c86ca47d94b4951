/*
 * Measures what capturing adds to a game's calls: a hooked draw, a scan of the written packets,
 * the hand-over of commands through a ring, and a traced call. A fake device plays the game, and
 * the queues' executors are empty, so the work behind a command stays out of the figures. Timed
 * cases are set against simple baselines by ratios that look benchmarks up by name, so a renamed
 * case or a changed argument has to be changed there too. One further check counts allocations
 * instead of time.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "prismark/capture/command_capture.h"
#include "prismark/diagnostics/trace/trace.h"
#include "qor/cvar/registry.h"
#include "tests/support/direct3d/fake_device.h"

namespace prismark {
namespace {

using test::PacketStream;

constexpr auto kTriangles = qor::graphics::xenos::PrimitiveType::kTriangleList;
constexpr uint32_t kMebibyte = 1 << 20;
constexpr int kCommands = 100000;

void Copy(benchmark::State& state) {
  std::vector<uint8_t> from(state.range(0), 1), to(from.size());
  for (auto _ : state) {
    // Without the two calls after it, the compiler could drop a copy whose result nobody reads.
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
// The arguments become part of the names, Copy/9700 and Copy/1048576, which the ratios below use.
BENCHMARK(Copy)->Arg(9700)->Arg(kMebibyte);

// A game that draws again and again, each time with four constants changed, into an inline ring
// whose executor does nothing.
class DrawingGame {
 public:
  DrawingGame() {
    queue_.Start(/*threaded=*/false, [](Command&) {});
    StartHooks(game_.profile(), {.renderer = &capture_});
    game_.StoreField(game_.profile().device_layout.vs_constants_dirty, 0x80000000);
    // The packets are written only once. Each later draw merely moves the write position from the
    // segment's start to the end noted here, so that writing them costs the benchmark nothing.
    game_.Write(PacketStream().Registers(0x4000, PacketStream::Words(16)).Draw(kTriangles, 3));
    const uint32_t end = game_.next_packet();
    body_ = [this, end] { game_.MoveTo(end); };
  }
  // The hooks hold a pointer to capture_, so they are given empty listeners before the members go.
  ~DrawingGame() { StartHooks(game_.profile(), {}); }

  void Draw() {
    // A new value for each draw makes all four words differ from those of the draw before.
    ++value_;
    for (uint32_t i = 0; i < 4; ++i) {
      game_.StoreField(game_.profile().device_layout.vs_float_constants + 4 * i, value_);
    }
    game_.MoveTo(game_.kSegment);
    game_.Call(Call::kDrawVertices, {}, body_);
  }

 private:
  test::FakeDevice game_;
  CommandQueue queue_;
  // Built from game_ and queue_, so it has to be declared after both.
  CommandCapture capture_{game_.profile(), queue_, {}};
  std::function<void()> body_;
  uint32_t value_ = 0;
};

void HookedDraw(benchmark::State& state) {
  DrawingGame game;
  for (auto _ : state) game.Draw();
}
BENCHMARK(HookedDraw);

// Once every slot of the ring has been used, and the record has its room.
double AllocationsOfWarmDraws() {
  DrawingGame game;
  // Two rounds of the ring, so that the counted draws reuse slots which have already held a
  // command.
  for (uint32_t i = 0; i < 2 * CommandQueue::kCapacity; ++i) game.Draw();
  const uint64_t before = bench::AllocationCount();
  for (int i = 0; i < 10000; ++i) game.Draw();
  return static_cast<double>(bench::AllocationCount() - before);
}
const bench::Ratio kNoAllocation("allocations of 10000 hooked draws once the ring is warm",
                                 AllocationsOfWarmDraws, 0);
const bench::Ratio kDraw("a hooked draw against a copy of the registers", "HookedDraw", "Copy/9700",
                         8);

void Scan(benchmark::State& state) {
  test::FakeDevice game;
  const auto packets = PacketStream()
                           .Registers(0x2200, PacketStream::Words(8))
                           .Registers(0x4000, PacketStream::Words(64))
                           .LoadShader(qor::graphics::xenos::ShaderType::kVertex, 0x1000, 30)
                           .Draw(kTriangles, 3);
  while (game.next_packet() < game.kSegment + kMebibyte) game.Write(packets);
  // One scan object serves all iterations, hence the Clear before each. The packets fill a
  // mebibyte, overshot by less than one group, to match the size of the copy that the ratio names.
  PacketScan scan;
  for (auto _ : state) {
    scan.Clear();
    ScanPackets(game.base(), {game.kSegment, game.next_packet()}, scan);
  }
}
BENCHMARK(Scan);
const bench::Ratio kScan("scanning packets against copying them", "Scan", "Copy/1048576", 12);

void Ring(benchmark::State& state) {
  CommandQueue queue;
  queue.Start(/*threaded=*/true, [](Command&) {});
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      queue.Next();
      queue.Publish();
    }
    // Waiting inside the timed loop makes the consumer's share count, as the join does in
    // LockedDeque.
    queue.WaitIdle();
  }
}
BENCHMARK(Ring)->UseRealTime();

void LockedDeque(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable filled;
  std::deque<Command> commands;
  for (auto _ : state) {
    // The thread is local to the iteration, and its destructor joins it, so an iteration ends only
    // when all 100000 commands have been popped. Starting the thread is part of the time.
    const std::jthread consumer([&] {
      for (int i = 0; i < kCommands; ++i) {
        std::unique_lock lock(mutex);
        // The predicate covers a notification sent before this thread waits: a filled deque is
        // taken from at once.
        filled.wait(lock, [&] { return !commands.empty(); });
        commands.pop_front();
      }
    });
    for (int i = 0; i < kCommands; ++i) {
      const std::lock_guard lock(mutex);
      commands.emplace_back();
      filled.notify_one();
    }
  }
}
BENCHMARK(LockedDeque)->UseRealTime();
const bench::Ratio kRing("the ring against a locked deque", "Ring", "LockedDeque", 0.5);

void TracedCall(benchmark::State& state) {
  test::FakeDevice game;
  qor::cvar::SetFlagByName("prismark_trace", "true");
  const auto listener = trace::Initialize(game.profile());
  for (auto _ : state) {
    listener->OnEnter(Call::kSetTexture, game.context(), game.base(), /*nested=*/false,
                      /*other_thread=*/false);
    listener->OnLeave(Call::kSetTexture, game.context(), game.base());
  }
}
BENCHMARK(TracedCall);

void TwoAtomics(benchmark::State& state) {
  static std::atomic<uint32_t> count, device;
  // Both operators default to sequentially consistent order, so this is two full read-modify-write
  // operations.
  for (auto _ : state) benchmark::DoNotOptimize(device.exchange(++count));
}
BENCHMARK(TwoAtomics);
const bench::Ratio kTrace("a traced call against two atomic operations", "TracedCall", "TwoAtomics",
                          4);

}  // namespace
}  // namespace prismark
