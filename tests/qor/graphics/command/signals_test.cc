/*
 * Checks what the guest and the host can observe of the command processor's progress: interrupts,
 * memory and register writes, swap counts, occlusion results, vertical blanks and cache requests.
 * Tests submit packets to the ring and collect the effects through callbacks, which can run while
 * the test body goes on or waits. Semaphores, Finish() or Shutdown() therefore come before results
 * are compared. Values are chosen to differ from what was there before, so that a stale one cannot
 * pass for a new one.
 */
#include <semaphore>

#include "qor/graphics/command/shader_storage_progress.h"
#include "tests/qor/graphics/command/recording_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"

namespace qor::graphics {
namespace {

using namespace std::chrono_literals;
using pm4::Opcode;
using testing::ElementsAre;
using testing::IsEmpty;
using SteadyClock = std::chrono::steady_clock;

class Signals : public GpuTest {
 protected:
  // Other interrupt sources reach the same callback, so they are filtered out here. The handler is
  // copied into the callback, but what it captures by reference must live as long as interrupts
  // can come.
  void OnInterrupt(InterruptSource wanted, std::function<void()> handler) {
    machine_.OnInterrupt(
        [=](uint32_t source, uint32_t user_data) {
          EXPECT_EQ(user_data, 42u);
          if (InterruptSource{source} == wanted) handler();
        },
        42);
  }

  uint64_t ExecutedSwaps() {
    uint64_t issued, executed;
    graphics_.GetSwapCounts(issued, executed);
    return executed;
  }
};

TEST_F(Signals, ArriveInOrderWhileTheRingWraps) {
  // A round takes 4 + 3 + 4 + 2 = 13 words, so 200 rounds are 2600 words and go round the 128-word
  // ring twenty times, ending at word 40.
  constexpr uint32_t kRounds = 200;
  std::vector<std::array<uint32_t, 4>> seen;
  OnInterrupt(InterruptSource::kCommandStream, [&] {
    // Read while the interrupt is being handled: a write that came late would show i - 1, and a
    // ring that ran ahead would show i + 1.
    seen.push_back({test::ReadGpuRegister(regno::SCRATCH_REG2), Word(kData + 8), Word(kBuffer),
                    Word(kBuffer + 4)});
  });
  ResetRing(9);
  test::WriteGpuRegister(regno::SCRATCH_ADDR, kData);
  // Only scratch register 2 is mirrored to memory, at kData + 2 * 4. Registers 0 and 1 are written
  // as well, and the word at kData must stay 0.
  test::WriteGpuRegister(regno::SCRATCH_UMSK, 1 << 2);
  for (uint32_t i = 1; i <= kRounds; ++i) {
    ring_->Submit(PacketStream()
                      .Registers(regno::SCRATCH_REG0, {i, i, i})
                      .MemWrite(kBuffer, i)
                      .Command(Opcode::EVENT_WRITE_SHD, {0, kBuffer + 4, i})
                      .Interrupt());
  }
  ring_->Finish();
  // An assertion, because the loop below indexes seen up to kRounds.
  ASSERT_EQ(seen.size(), kRounds);
  for (uint32_t i = 1; i <= kRounds; ++i) ASSERT_THAT(seen[i - 1], testing::Each(i));
  EXPECT_EQ(Word(kData), 0u);
  EXPECT_EQ(test::ReadGpuRegister(regno::CP_RB_RPTR), kRounds * 13 % 128);
}

TEST_F(Signals, NoneShowsBeforeTheGateOpens) {
  // The processor releases reached when it is about to signal, then blocks on open until the test
  // has looked.
  struct Gate {
    std::binary_semaphore reached{0};
    std::binary_semaphore open{0};
  } gate;
  std::atomic<bool> interrupted = false;
  OnInterrupt(InterruptSource::kCommandStream, [&] { interrupted = true; });
  // Gives this word of the occlusion record a value other than 0, so that the last case can see it
  // being cleared.
  SetWord(kBuffer + 8, xenos::kQueryEndMarker);
  const auto holds = [&](uint32_t value) { return [=, this] { return Word(kData) == value; }; };
  // The order counts. The read position is still 0 only for the first case, REG_TO_MEM copies the
  // 9 left by the second, and the writes to kData go 1, 9, 2, 3 so that no case finds its value
  // already there.
  const std::pair<PacketStream, std::function<bool()>> cases[] = {
      {PacketStream().Raw({0}), [&] { return ring_->read_position() != 0; }},
      {PacketStream().Register(regno::SCRATCH_REG0, 9),
       [] { return test::ReadGpuRegister(regno::SCRATCH_REG0) == 9; }},
      {PacketStream().Interrupt(), [&] { return interrupted.load(); }},
      {PacketStream().Present(xenos::yu_gpu_texture_fetch_t{}, 1, 1),
       [&] { return ExecutedSwaps() == 1; }},
      {PacketStream().MemWrite(kData, 1), holds(1)},
      {PacketStream().Command(Opcode::REG_TO_MEM, {regno::SCRATCH_REG0, kData}), holds(9)},
      {PacketStream().Command(Opcode::COND_WRITE, {7 | pm4::kCondWriteMemory, 0, 0, 0, kData, 2}),
       holds(2)},
      {PacketStream().Command(Opcode::EVENT_WRITE_SHD, {0, kData, 3}), holds(3)},
      {PacketStream().Command(Opcode::EVENT_WRITE, {5}),
       [] { return test::ReadGpuRegister(regno::VGT_EVENT_INITIATOR) == 5; }},
      {PacketStream().OcclusionEvent(kBuffer), [&] { return Word(kBuffer + 8) == 0; }},
  };
  for (const auto& [stream, shows] : cases) {
    SCOPED_TRACE(testing::PrintToString(stream.words()));
    graphics_.SetSignalGate(
        [](void* user) {
          static_cast<Gate*>(user)->reached.release();
          static_cast<Gate*>(user)->open.acquire();
        },
        &gate);
    ring_->Submit(stream);
    gate.reached.acquire();
    EXPECT_FALSE(shows());
    // The gate is removed before the processor is let go; otherwise a later signal would block on
    // open again with nobody to release it.
    graphics_.SetSignalGate(nullptr, nullptr);
    gate.open.release();
    ring_->Finish();
    EXPECT_TRUE(shows());
  }
}

TEST_F(Signals, SwapsAreCountedAndObservedWithHostRenderingOff) {
  test::ScopedFlag effect("swap_post_effect", "fxaa_extreme");
  // Capturing starts before host rendering is switched off, as the message is looked for at the
  // end.
  test::LogCapture log;
  std::vector<uint64_t> observed;
  graphics_.SetHostRendering(false);
  graphics_.SetSwapObserver(
      [](void* user, uint64_t executed) {
        static_cast<decltype(observed)*>(user)->push_back(executed);
      },
      &observed);
  // Issued swaps are counted by these calls alone, executed ones by the ring, which is why 3 and 2
  // can differ.
  for (int i = 0; i < 3; ++i) graphics_.NoteSwapIssued();
  // The base address counts 4 KiB pages, so 0x123 is reported as address 0x123000.
  const xenos::yu_gpu_texture_fetch_t front{.base_address = 0x123, .mip_address = 1};
  ring_->Run(PacketStream().Present(front, 1280, 720).Present(front, 640, 480));

  uint64_t issued, executed;
  EXPECT_TRUE(graphics_.GetSwapCounts(issued, executed));
  EXPECT_EQ(issued, 3u);
  EXPECT_EQ(executed, 2u);
  EXPECT_THAT(observed, ElementsAre(1, 2));
  EXPECT_THAT(processor().TakeCalls(),
              ElementsAre("swap 123000 1280x720 effect 2", "swap 123000 640x480 effect 2"));
  EXPECT_EQ(processor().registers().GetTextureFetch(0), front);
  EXPECT_TRUE(log.Has("Host rendering off (sync only)"));
}

TEST_F(Signals, OcclusionRecordsGetTheResolversOrTheFakeCount) {
  using Record = std::array<uint32_t, 8>;
  constexpr Record kBegin{1, 2, 3, 4, 5, 6, 7, 8};
  // Differs from kBegin in word 5 alone, and that word decides whether the resolver's count is
  // used or a zero is written.
  constexpr Record kEnd{1, 2, 3, 4, 5, 0xEDFEFFFF, 7, 8};
  const auto answer = [](uint32_t count) { return Record{count, 0, 0, 0, count, 0, 0, 0}; };
  struct Case {
    Record before;
    std::optional<uint64_t> resolved;
    const char* enable;
    const char* fake_count;
    Record after;
  };
  // The resolver's count wins when queries are enabled and it has one, and is capped at 32 bits.
  // Otherwise the fake count is used. A fake count of -1 leaves the record untouched, except where
  // the resolver answered for an end record.
  Case cases[] = {
      {kEnd, 77, "true", "1000", answer(77)},
      {kEnd, uint64_t{1} << 40, "true", "-1", answer(UINT32_MAX)},
      {kEnd, std::nullopt, "true", "1000", answer(1000)},
      {kEnd, 77, "false", "1000", answer(1000)},
      {kBegin, 77, "true", "1000", answer(0)},
      {kEnd, std::nullopt, "true", "-1", kEnd},
      {kBegin, 77, "true", "-1", kBegin},
  };
  for (Case& c : cases) {
    test::ScopedFlag enable("occlusion_query_enable", c.enable);
    test::ScopedFlag fake_count("query_occlusion_fake_sample_count", c.fake_count);
    graphics_.SetOcclusionQueryResolver(
        [](void* user, uint32_t address, uint64_t* samples) {
          // The resolver gets the address as the guest wrote it, upper bits included, while the
          // record itself lies at kData.
          EXPECT_EQ(address, 0xA0000000 | kData);
          *samples = static_cast<Case*>(user)->resolved.value_or(0);
          return static_cast<Case*>(user)->resolved.has_value();
        },
        &c);
    // Little-endian on both sides, unlike Word(), so the array's words are the record's bytes
    // without a swap.
    StoreLE(At(kData), c.before);
    ring_->Run(PacketStream().OcclusionEvent(0xA0000000 | kData));
    EXPECT_EQ(LoadLE<Record>(At(kData)), c.after) << "case " << &c - cases;
  }
}

TEST_F(Signals, VerticalBlanksKeepToTheClock) {
  // A blank is never early, so the earliest of several shows the schedule whatever the load.
  constexpr size_t kBlanks = 120;
  std::vector<double> lateness;
  std::binary_semaphore done{0};
  OnInterrupt(InterruptSource::kVerticalBlank, [&] {
    if (lateness.size() == kBlanks) return;
    const std::chrono::duration<double> now = SteadyClock::now().time_since_epoch();
    // Blank n is due n / 60 seconds after an unknown start, so the difference is that start plus
    // the delay. A period of 17 ms would move it by 20 ms over 60 blanks, ten times the tolerance.
    lateness.push_back(now.count() - test::ReadGpuRegister(regno::VBLANK_COUNT) / 60.0);
    if (lateness.size() == kBlanks) done.release();
  });
  done.acquire();
  // Blanks keep coming after the last one recorded, and the handler refers to locals of this test,
  // so they are stopped first.
  graphics_.Shutdown();
  const auto middle = lateness.begin() + kBlanks / 2;
  EXPECT_NEAR(*std::min_element(lateness.begin(), middle),
              *std::min_element(middle, lateness.end()), 0.002);
}

TEST_F(Signals, EndlessWaitYieldsToANewRingAndToShutdown) {
  for (uint32_t round = 1; round <= 2; ++round) {
    ResetRing(12);
    // The wait is never satisfied, so a 9 in kData would mean that the processor had gone past it
    // instead of dropping the old ring.
    ring_->Submit(
        PacketStream().MemWrite(kData, round).WaitForMemory(kBuffer, 1).MemWrite(kData, 9));
    // Waits for any change from the previous round's value; the assertion after it then tells the
    // right value from a 9.
    ASSERT_TRUE(test::WaitUntil([&] { return Word(kData) != round - 1; }));
    ASSERT_EQ(Word(kData), round);
  }
  graphics_.Shutdown();
  EXPECT_EQ(Word(kData), 2u);
  // Nobody is left to run it, and the caller is not left waiting.
  graphics_.InitializeShaderStorage("cache", 1, /*blocking=*/true);
  EXPECT_THAT(processor().TakeCalls(), IsEmpty());
}

TEST_F(Signals, CacheOperationsReachTheBackendInOrder) {
  graphics_.ClearCaches();
  graphics_.InvalidateGpuMemory();
  // Only this call blocks. As requests are handled in order, the two before it have been recorded
  // once it returns.
  graphics_.InitializeShaderStorage("cache", 0xAB, /*blocking=*/true);
  EXPECT_THAT(processor().TakeCalls(), ElementsAre("clear", "invalidate", "storage cache AB"));

  test::ScopedFlag store("store_shaders", "false");
  // The progress is shared and outlives a call, so it is cleared to show that the 1 below comes
  // from the skipped load, which still has to report that it finished.
  GetShaderStorageProgress().finished = 0;
  graphics_.InitializeShaderStorage("cache", 0xAB, /*blocking=*/true);
  EXPECT_THAT(processor().TakeCalls(), IsEmpty());
  EXPECT_EQ(GetShaderStorageProgress().finished, 1u);
}

}  // namespace
}  // namespace qor::graphics
