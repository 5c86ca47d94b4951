/*
 * Feeds the call trace and the draw verification with calls of a fake device and compares the text
 * that they log. Some tests go through the installed hooks, which turn game calls into listener
 * events; others call the listener by hand to choose frame, nesting and thread. For the
 * verification the tests play both sides: the hooks capture the state rebuilt on the CPU, and
 * Execute reports packets as the GPU would, with registers that the test has altered. A flag names
 * the frame at which a tool starts, and the tool gets ready at the end of the frame before.
 */
#include <gmock/gmock.h>

#include <set>

#include "prismark/diagnostics/trace/trace.h"
#include "prismark/diagnostics/verify/observer.h"
#include "prismark/diagnostics/verify/register_names.h"
#include "prismark/diagnostics/verify/report.h"
#include "prismark/diagnostics/verify/verification.h"
#include "qor/graphics/shader/shader.h"
#include "tests/support/direct3d/fake_device.h"
#include "tests/support/gpu/refusing_graphics.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"

namespace prismark {
namespace {

using test::PacketStream;

constexpr auto kTriangles = qor::graphics::xenos::PrimitiveType::kTriangleList;

TEST(CallTrace, DumpsTheChosenFrameCallByCall) {
  const test::ScopedFlag on("prismark_trace", "true"), at("prismark_trace_dump_at", "2");
  test::FakeDevice game;
  const auto listener = trace::Initialize(game.profile());
  StartHooks(game.profile(), {.trace = listener.get()});
  // A rectangle of four words at 0x1000, then a color as floats at 0x1010: 0x3F000000 is 0.5 and
  // 0x3F800000 is 1. ClearF is given both addresses.
  game.Store(0x1000, {1, 2, 3, 4, 0x3F000000, 0, 0, 0x3F800000});
  // A stack for the trace to walk: r1 points at 0x2000, which holds the caller's frame, 0x2100,
  // and 8 bytes below that lies the saved return address. Hence 0x82000010 < 0x82000020 in each
  // line.
  game.Store(0x2000, {0x2100});
  game.Store(0x20F8, {0x82000020});
  game.StoreField(0x31A0, 0x77);
  game.context().r1.u64 = 0x2000;
  game.context().lr = 0x82000010;
  game.context().f1.f64 = 0.25;

  const test::LogCapture log;
  for (int frame = 1; frame <= 3; ++frame) {
    // ClearF runs inside DrawVertices, so it counts as internal and is indented. It comes first in
    // the log because a call is written when it leaves.
    game.Call(Call::kDrawVertices, {4, 0, 3}, [&] {
      game.Call(Call::kClearF, {1, 0x1000, 0x1010});
      // Written after ClearF has left, so the draw's stretch grows by 4 bytes while ClearF's stays
      // empty. Frame 1 wrote a word too, which is why frame 2 begins one word on, at 0xa0100000.
      game.Write(PacketStream().Raw({0}));
    });
    game.Call(Call::kPresent);
  }
  const std::string kFrom = " -> 0x0 from 0x82000010 < 0x82000020 cb ";
  EXPECT_THAT(
      log.lines(),
      testing::ElementsAre(
          "[prismark] trace: dumping frames 2..2 (device 0x40000000, render thread 0)",
          "[prismark] trace frame 2 (engine+internal(i)+other threads(t)): DrawVertices=1 "
          "ClearF=0+1i Present=1",
          "[prismark] #0   ClearF flags=0x1 rect=0x1000 color=0x1010 z=0.25 stencil=0x0 [rect 1 2 "
          "3 4] "
          "[color 0.5 0 0 1]" +
              kFrom + "0xa0100000..0xa0100000",
          "[prismark] #1 DrawVertices prim=0x4 startVertex=0x0 vertexCount=0x3 | vs=0x77 ps=0x0 "
          "decl=0x0 "
          "ib=0x0 rt0=0x0 ds=0x0 surface=0x0 color=0x0 depth=0x0 pred=0x0 flags=0x00000000" +
              kFrom + "0xa0100000..0xa0100004",
          "[prismark] #2 Present params=0x0" + kFrom + "0xa0100004..0xa0100004",
          "[prismark] trace: end of dumped frame 2 (3 calls)"));
}

// A trace that dumps frame 2, called by the test itself: the hooks never mark a call as another
// thread's, so the test plays the caller that does. Its calls pass the device and, as a texture,
// 0x5000.
class CallTraceListener : public testing::Test {
 protected:
  CallTraceListener() {
    // r3 is both the first argument and the result. No call here changes it, so the device address
    // also shows up as the query, the start of the flushed range and the returned value.
    ctx_.r3.u64 = test::FakeDevice::kDevice;
    ctx_.r5.u64 = 0x5000;
  }

  // Members are built in this order: the flags must be set and the game must exist by the time
  // listener_ calls Initialize.
  const test::ScopedFlag on_{"prismark_trace", "true"}, at_{"prismark_trace_dump_at", "2"},
      interval_{"prismark_trace_interval", "0"};
  test::FakeDevice game_;
  const std::unique_ptr<TraceListener> listener_ = trace::Initialize(game_.profile());
  PPCContext& ctx_ = game_.context();
};

TEST_F(CallTraceListener, CountsAndMarksTheCallsThatTheCallerSaysCameFromAnotherThread) {
  const auto call = [&](Call call, bool nested, bool other_thread, const auto& body) {
    listener_->OnEnter(call, ctx_, game_.base(), nested, other_thread);
    body();
    listener_->OnLeave(call, ctx_, game_.base());
  };
  const auto nothing = [] {};

  const test::LogCapture log;
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    call(Call::kSetTexture, /*nested=*/false, /*other_thread=*/true, [&] {
      call(Call::kQueryIssue, /*nested=*/true, /*other_thread=*/true, nothing);
      // A nested call of the render thread counts under i, but one of another thread counts under
      // t, nested or not.
      call(Call::kFlushCpuRange, /*nested=*/true, /*other_thread=*/false, nothing);
    });
    call(Call::kSetTexture, /*nested=*/false, /*other_thread=*/false, nothing);
    listener_->OnFrameEnd(frame);
  }
  const std::string kFrom = " -> 0x40000000 from 0x0 < 0x0";
  EXPECT_THAT(log.lines(),
              testing::ElementsAre(
                  "[prismark] trace: dumping frames 2..2 (device 0x40000000, render thread 0)",
                  "[prismark] trace frame 2 (engine+internal(i)+other threads(t)): SetTexture=1+1t "
                  "FlushCpuRange=0+1i QueryIssue=0+1t",
                  "[prismark] #0   QueryIssue query=0x40000000 flags=0x0" + kFrom + " thread=0",
                  "[prismark] #1   FlushCpuRange start=0x40000000 end=0x0" + kFrom,
                  "[prismark] #2 SetTexture sampler=0x0 texture=0x5000 [fetch1=0x0 fetch2=0x0]" +
                      kFrom + " cb 0xa00ffffc..0xa00ffffc thread=0",
                  "[prismark] #3 SetTexture sampler=0x0 texture=0x5000 [fetch1=0x0 fetch2=0x0]" +
                      kFrom + " cb 0xa00ffffc..0xa00ffffc",
                  "[prismark] trace: end of dumped frame 2 (4 calls)"));
}

// Another thread may be inside a call when a dump begins: that call is written when it leaves, and
// those that it makes meanwhile are indented under it.
TEST_F(CallTraceListener, WritesTheCallsThatADumpMeetsHalfDone) {
  const test::LogCapture log;
  listener_->OnEnter(Call::kSetTexture, ctx_, game_.base(), /*nested=*/false,
                     /*other_thread=*/true);
  // The dump starts here with SetTexture still open. The frame's totals leave that call out
  // although its line is written: one call counted, two dumped.
  listener_->OnFrameEnd(1);
  listener_->OnEnter(Call::kQueryIssue, ctx_, game_.base(), /*nested=*/true, /*other_thread=*/true);
  listener_->OnLeave(Call::kQueryIssue, ctx_, game_.base());
  listener_->OnLeave(Call::kSetTexture, ctx_, game_.base());
  listener_->OnFrameEnd(2);
  const std::string kFrom = " -> 0x40000000 from 0x0 < 0x0 thread=0";
  EXPECT_THAT(
      log.lines(),
      testing::ElementsAre(
          "[prismark] trace: dumping frames 2..2 (device 0x40000000, render thread 0)",
          "[prismark] trace frame 2 (engine+internal(i)+other threads(t)): QueryIssue=0+1t",
          "[prismark] #0   QueryIssue query=0x40000000 flags=0x0" + kFrom,
          // Entered before the dump, so without the stretch of the command buffer.
          "[prismark] #1 SetTexture sampler=0x0 texture=0x5000 [fetch1=0x0 fetch2=0x0]" + kFrom,
          "[prismark] trace: end of dumped frame 2 (2 calls)"));
}

class DrawVerification : public testing::Test, StateObserver {
 protected:
  DrawVerification() { StartHooks(game_.profile(), {.observer = this}); }

  void OnLeave(const TrackedCall& call, const StateTracker& tracker) override {
    verification_.Capture(call, tracker, /*frame=*/7);
    // The GPU side starts from the state rebuilt at the latest hooked call, so a register differs
    // only where a test changes it.
    gpu_ = tracker.values();
  }
  void OnRecorded(uint32_t, uint32_t) override {}
  void OnFrameEnd(uint32_t) override {}

  // Gives the packet's physical address.
  uint32_t Draw(Call call = Call::kDrawVertices) {
    // Taken before the call, which writes the packet and moves the position on.
    const uint32_t address = ToPhysical(game_.next_packet());
    game_.Call(call, {}, PacketStream().Draw(kTriangles, 3));
    return address;
  }
  // The registers go in as they stand now, whichever draw the address belongs to, so tests alter
  // gpu_ between executions.
  void Execute(uint32_t address) {
    verification_.OnGpuDraw(
        {.packet_address = address, .registers = gpu_.values.data(), .vertex_constants = &reads_});
  }

  test::FakeDevice game_;
  observer::RecordedStretches recorded_;
  observer::Verification verification_{game_.profile(), recorded_, 7, 7};
  qor::graphics::RegisterFile gpu_;
  // Only bit 2 is set: of the float constants the vertex shader reads c2 alone, and only that one
  // is compared.
  qor::graphics::ConstantRegisterMap reads_{.float_bitmap = {1 << 2}};
};

TEST_F(DrawVerification, NamesWhatTheGameDidBehindTheHooks) {
  const uint32_t first = Draw(), second = Draw(), stray = ToPhysical(game_.next_packet());
  game_.Write(PacketStream().Draw(kTriangles, 3));
  const uint32_t third = Draw(), clear = Draw(Call::kClearF);

  // Lies ahead of the first captured packet, hence "before: 1" in the report.
  Execute(first - 0x100);
  // None of these keeps the first draw from a full match. The shader does not read c0, in 0x4000,
  // and the fetch constant in 0x4800 is only listed apart, once for each of the three draws.
  gpu_[0x4000] = gpu_[0x4800] = gpu_[0x2318] = 1;
  Execute(first);
  // 0x4000 + 4 x 2 + 1 is c2.y, which the shader does read, so the second draw fails. It is put
  // back below, and the third draw fails by 0x2001 instead.
  gpu_[0x4009] = 5;
  Execute(second);
  gpu_[0x4009] = 0;
  gpu_[0x2001] = 6;
  // With the three above this makes eight executions: one before, one after, one in the ring and
  // five in the frames. Of those five, three match draw calls; the stray packet and ClearF's do
  // not.
  for (const uint32_t address : {stray, third, clear, 0x10001234u, clear + 0x100}) Execute(address);

  const test::LogCapture log;
  observer::Report(verification_.findings());
  for (const char* text :
       {"frames 7..7: CPU draw calls 3: DrawVertices=3; executions per call: 1x:3",
        "frames 5 (the GPU finished them; before: 1, after: 1): 3 matched to a D3D draw call; 1 of "
        "3 "
        "draw calls fully match the rebuilt state (33.3 %); 2 packets not matched",
        "\n    ClearF (prim 4 count 3 surface 0x0 color 0x6 depth 0x0 mode 0) x1\n    written "
        "outside "
        "any hooked call x1",
        "ring: 1\n    after ClearF: at 0x10001000.. prim 4",
        "render state mismatches:\n    RB_COLOR_INFO(2001) x1 (e.g. #2 cpu=0x0 gpu=0x6)",
        "(all slots, read or not):\n    tfetch0 x3",
        "VS float constant mismatches (3 compared):\n    c2 x1 (e.g. #1 cpu=0x0 gpu=0x5)",
        "#1 DrawVertices (frame 7) vs=0000000000000000 ps=0000000000000000: VS c2.y cpu=0x0 "
        "gpu=0x5"}) {
    EXPECT_TRUE(log.Has(text)) << text;
  }
}

// Grants the draw observer when it is told to, and keeps what it was given.
class ObservedGraphics : public test::RefusingGraphics {
 public:
  bool SetDrawObserver(qor::system::GpuDrawObserver observer, void*) override {
    // True records an observer being set, false one being taken away.
    calls.push_back(observer != nullptr);
    return grants;
  }

  bool grants = false;
  std::vector<bool> calls;
};

TEST(DrawVerificationReport, NamesEachRegisterOnceAndTheConstantsByTheirRules) {
  // A float constant takes four words and a fetch constant six: 0x4000 + 4 x 511 + 3 = 0x47FF and
  // 0x4800 + 6 x 31 + 5 = 0x48BF. An index without a name is given as bare hex digits.
  const struct {
    uint32_t index;
    const char* name;
  } cases[] = {
      {0x2000, "RB_SURFACE_INFO(2000)"},
      {0x2080, "PA_SC_WINDOW_OFFSET(2080)"},
      {0x4000, "SHADER_CONSTANT_000_X(4000)"},
      {0x4000 + 4 * 511 + 3, "SHADER_CONSTANT_511_W(47FF)"},
      {0x4800 + 6 * 31 + 5, "SHADER_CONSTANT_FETCH_31_5(48BF)"},
      {0x4907, "SHADER_CONSTANT_BOOL_224_255(4907)"},
      {0x4908 + 31, "SHADER_CONSTANT_LOOP_31(4927)"},
      {0x5002, "SHADER_CONSTANT_FLUSH_FETCH_2(5002)"},
      {0x1234, "1234"},
      {0x5003, "5003"},
  };
  for (const auto& c : cases) EXPECT_EQ(observer::RegisterName(c.index), c.name);

  std::set<uint32_t> indices;
  for (const observer::RegisterNameRow& row : observer::RegisterNameRows()) {
    // The insert fails for an index already seen, so a register listed twice is caught. Each name
    // must also agree with the runtime's own table.
    EXPECT_TRUE(indices.insert(row.index).second) << row.index;
    EXPECT_EQ(row.name, qor::graphics::RegisterFile::GetRegisterName(row.index));
  }
  // Every constant register by the rules, and the registers with names of their own.
  EXPECT_GT(indices.size(), 2048u + 192 + 8 + 32 + 3 + 70);
}

TEST(DrawVerificationRuns, StartAtTheirFrameReportEightFramesAfterTheLastAndRetryARefusal) {
  const test::ScopedFlag on("prismark_verify", "true"), at("prismark_verify_at", "3");
  test::FakeDevice game;
  ObservedGraphics graphics;
  const test::LogCapture log;
  const auto observer = observer::Initialize(game.profile(), &graphics);
  ASSERT_TRUE(observer);
  EXPECT_TRUE(
      log.Has("verify on: F10 (bind_prismark_verify) verifies 1 frame(s), automatically "
              "from frame 3"));
  // Frame 3 is prepared at the end of frame 2, so the refusal comes here already.
  for (uint32_t frame = 1; frame <= 2; ++frame) observer->OnFrameEnd(frame);
  EXPECT_TRUE(log.Has("the graphics system has no draw observer (SDK patch missing?)"));
  EXPECT_EQ(graphics.calls, std::vector<bool>{true});

  graphics.grants = true;
  graphics.calls.clear();
  // The start frame is read again after the refusal, and the next attempt waits for frame 5.
  const test::ScopedFlag later("prismark_verify_at", "5");
  for (uint32_t frame = 3; frame <= 12; ++frame) {
    observer->OnFrameEnd(frame);
    // The report on frame 5 is due eight frames later, at the end of frame 13, so none of these
    // frame ends may bring it.
    EXPECT_EQ(log.Has("verify: frames 5..5: CPU draw calls 0:"), frame >= 13) << frame;
  }
  EXPECT_TRUE(log.Has("verify: capturing frames 5..5"));
  observer->OnFrameEnd(13);
  EXPECT_TRUE(log.Has("verify: frames 5..5: CPU draw calls 0:"));
  // With no draws at all the share is given as 0.0 %, not as the result of dividing by zero.
  EXPECT_TRUE(log.Has("0 of 0 draw calls fully match the rebuilt state (0.0 %)"));
  EXPECT_TRUE(log.Has("(the GPU did NOT finish them;"));
  EXPECT_EQ(graphics.calls, (std::vector<bool>{true, false}));
}

TEST(DrawVerificationRuns, NeedTheGraphicsSystemAndNeverStartAtFrameOne) {
  const test::ScopedFlag on("prismark_verify", "true"), at("prismark_verify_at", "1");
  test::FakeDevice game;
  const test::LogCapture log;
  EXPECT_FALSE(observer::Initialize(game.profile(), nullptr));
  EXPECT_TRUE(log.Has("verify: needs the graphics system; off"));
  ObservedGraphics graphics;
  const auto observer = observer::Initialize(game.profile(), &graphics);
  // The observer would be asked for at the end of the frame before the chosen one, and no frame
  // end comes before frame 1.
  for (uint32_t frame = 1; frame <= 4; ++frame) observer->OnFrameEnd(frame);
  EXPECT_TRUE(graphics.calls.empty());
}

}  // namespace
}  // namespace prismark
