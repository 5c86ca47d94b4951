/*
 * Drives the device that owns the swap chain against a real X11 window and compares what the
 * window shows with a known picture. A frame takes three steps in a fixed order, size update, draw
 * and present, and the fixture bundles them. The size reported to the device is kept apart from
 * the window's own, so tests can make the two disagree. Present modes, frame dumps, creation
 * without a window and the compile threads' count and priority are covered as well.
 */
#include "prismark/device/device.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <latch>

#include "tests/support/gfx/x11_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace prismark {
namespace {

using test::Image;
using test::Rgba8;

// The order of the members matters. Those used by the callbacks given to the device are declared
// before it and outlive it, and the picture, made on the device, is destroyed first.
class HostDevice : public ::testing::Test {
 protected:
  void Create() {
    const HostWindow host{
        .native = window_.native(),
        .pixel_size = [this](bool height) { return height ? sdk_size_.second : sdk_size_.first; },
        .real_pixel_size = [this](uint32_t w, uint32_t h) { real_sizes_.emplace_back(w, h); },
    };
    ASSERT_TRUE(device_.Create(host, false, [this](auto& desc) { messages_.Attach(desc); }));
    ASSERT_TRUE(picture_.Initialize(device_.render_device(), {"picture", {test::kPlacesGlsl}}));
  }

  // The size is updated before the back buffer is fetched, since a resize may replace the buffers.
  // The check after Present keeps the GPU at most two frames behind. Returns the time that Present
  // waited.
  double ShowFrame() {
    EXPECT_TRUE(device_.UpdateSize());
    EXPECT_TRUE(picture_.Draw(device_.context(), device_.swap_chain()->GetCurrentBackBufferView()));
    const double waited = device_.Present();
    EXPECT_GE(device_.completed_frame() + 2, device_.frame());
    return waited;
  }

  bool WindowShowsThePicture() {
    const Image<Rgba8> expected(window_.width(), window_.height(), test::PlaceAt);
    // The X server shows a frame in its own time, so the window is polled rather than read once.
    return test::WaitUntil([&] { return window_.Grab() == expected; });
  }

  using Size = std::pair<uint32_t, uint32_t>;

  test::LogCapture log_;
  test::GfxMessages messages_;
  test::X11Window window_{64, 48};
  Size sdk_size_{64, 48};
  std::vector<Size> real_sizes_;
  Device device_;
  gfx::FullScreenPass picture_;
};

TEST_F(HostDevice, ShowsThePictureThroughResizesAndHiddenFrames) {
  ASSERT_NO_FATAL_FAILURE(Create());
  EXPECT_TRUE(log_.Has("; swap chain 64x48"));
  EXPECT_EQ(ShowFrame(), 0);
  EXPECT_EQ(device_.FinishHiddenFrame(), 0);
  EXPECT_TRUE(WindowShowsThePicture());
  for (const Size& size : {Size{200, 100}, Size{1, 1}, Size{33, 250}}) {
    window_.SetShown(false);
    ShowFrame();
    device_.FinishHiddenFrame();
    window_.SetShown(true);
    window_.Resize(size.first, size.second);
    sdk_size_ = size;
    ShowFrame();
    EXPECT_TRUE(WindowShowsThePicture());
  }
  // Two frames before the loop and three for each of the three sizes: 2 + 3 * 3 = 11. The hidden
  // ones count as presented too.
  EXPECT_EQ(device_.GetFenceState().presented, 11u);
  EXPECT_TRUE(real_sizes_.empty());
}

// The older driver never tells that its surface has changed.
using HostDeviceNewerDriver = HostDevice;

TEST_F(HostDeviceNewerDriver, FollowsASurfaceThatChangesUnannounced) {
  if (!test::RunHereOnTheNewerDriver()) return;
  ASSERT_NO_FATAL_FAILURE(Create());
  // The reported size now says nothing, so the swap chain can learn the new one from the surface
  // alone.
  sdk_size_ = {0, 0};
  window_.Resize(80, 90);
  // The X server tells the driver of the new size in its own time, and the picture follows.
  const Image<Rgba8> expected(80, 90, test::PlaceAt);
  EXPECT_TRUE(test::WaitUntil([&] {
    ShowFrame();
    return device_.swap_chain()->width() == 80u && window_.Grab() == expected;
  }));
}

TEST_F(HostDevice, ASizeThatTheSurfaceRefusesIsTriedOnce) {
  ASSERT_NO_FATAL_FAILURE(Create());
  for (uint32_t width = 100; width < 107; ++width) {
    sdk_size_ = {width, 48};
    ShowFrame();
    ShowFrame();
  }
  // Seven widths, 100 to 106, with two frames each give one report per width, not one per frame.
  // The log stops earlier, after five lines.
  EXPECT_EQ(real_sizes_, std::vector(7, Size{64, 48}));
  EXPECT_EQ(log_.Count("is not its surface's, 64x48"), 5);
}

TEST_F(HostDevice, APresentModeIsAppliedOncePerChange) {
  ASSERT_NO_FATAL_FAILURE(Create());
  using enum gfx::PresentMode;
  // The last row differs from "mailbox" in its capital, is not recognised and falls back to the
  // default. As that is the mode already in use, it is the log line that tells the two rows apart.
  const std::tuple<const char*, gfx::PresentMode, const char*> cases[]{
      {"vsync", kFifo, "present mode: vsync (FIFO)"},
      {"immediate", kImmediate, "present mode: immediate (IMMEDIATE, else MAILBOX)"},
      {"mailbox", kMailbox, "present mode: mailbox (MAILBOX, else FIFO)"},
      {"Mailbox", kMailbox, "prismark_present_mode \"Mailbox\" is not one: the default"},
  };
  for (const auto& [value, mode, line] : cases) {
    const test::ScopedFlag flag("prismark_present_mode", value);
    for (int i = 0; i < 4; ++i) ShowFrame();
    EXPECT_EQ(device_.swap_chain()->present_mode(), mode) << value;
    EXPECT_EQ(log_.Count(line), 1) << value;
    EXPECT_TRUE(WindowShowsThePicture());
  }
  // Forcing vsync wins over the mode in use.
  device_.set_vsync_forced(true);
  ShowFrame();
  EXPECT_EQ(device_.swap_chain()->present_mode(), kFifo);
}

TEST_F(HostDevice, DumpsFramesAfterTheStartTimeAndOwnsUpToAFailure) {
  const test::TempDir folder;
  // Folder, start in seconds and number of frames.
  const test::ScopedEnv dump("PMX_FRAME_DUMP", folder.path().string() + ",5,3");
  // A folder of this name keeps the second dump from being written. The third must still follow,
  // and the final count of two leaves the failed one out.
  std::filesystem::create_directory(folder / "1.bgra");
  test::ManualClock clock;
  ASSERT_NO_FATAL_FAILURE(Create());
  ShowFrame();
  EXPECT_EQ(folder.Read("0.bgra"), "<missing>");
  clock.Advance(std::chrono::seconds(5));
  for (int i = 0; i < 4; ++i) ShowFrame();

  // Width and height, 32 and 24, as little-endian words, half of the window each way. Built from a
  // list because a string literal would end at the first zero.
  std::string expected{32, 0, 0, 0, 24, 0, 0, 0};
  for (uint32_t i = 0; i < 32 * 24; ++i) {
    // Every second pixel of every second row is kept, so i = 33 comes from (2, 2); blue is written
    // before green and red.
    const Rgba8 pixel = test::PlaceAt(i % 32 * 2, i / 32 * 2);
    for (const int channel : {2, 1, 0, 3}) expected.push_back(static_cast<char>(pixel[channel]));
  }
  EXPECT_EQ(folder.Read("0.bgra"), expected);
  EXPECT_EQ(folder.Read("2.bgra"), expected);
  EXPECT_EQ(folder.Read("3.bgra"), "<missing>");
  EXPECT_TRUE(log_.Has("frame dump 0 (present 3)"));
  EXPECT_TRUE(log_.Has("1.bgra could not be written"));
  EXPECT_TRUE(log_.Has("frame dump: 2 frames in"));
}

TEST(HostDeviceWithoutWindow, IsNotCreated) {
  const test::LogCapture log;
  EXPECT_FALSE(Device().Create({}, false));
  EXPECT_TRUE(log.Has("could not create the swap chain on the game window"));
}

TEST(CompileThreads, CountFollowsTheHardwareUnlessSet) {
  // Zero or less means unset: few hardware threads still give 4, and 64 give no more than 16. A
  // set count is taken as it is, even above that.
  EXPECT_EQ(CompileThreadCount(0, 2), 4u);
  EXPECT_EQ(CompileThreadCount(0, 12), 10u);
  EXPECT_EQ(CompileThreadCount(-1, 64), 16u);
  EXPECT_EQ(CompileThreadCount(40, 2), 40u);
}

TEST(CompileThreads, AreLoweredWhetherTheyStartEarlyOrLate) {
  // From a nice value above 0 the threads could not be counted on to end at 5.
  if (getpriority(PRIO_PROCESS, 0) > 0) GTEST_SKIP() << "the test runs below normal priority";
  std::latch registered(1), lowered(1);
  // The first latch makes sure that the early thread has registered before the priority is
  // lowered, the second holds back the checks until it is. On Linux a nice value belongs to a
  // thread, so each reads its own.
  const auto work = [&](bool early) {
    RegisterCompileThread();
    if (early) registered.count_down();
    lowered.wait();
    EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), 5);
  };
  {
    const std::jthread early(work, true);
    registered.wait();
    SetCompileThreadsLow(true);
    lowered.count_down();
    const std::jthread late(work, false);
  }
  // The block has joined both threads by now, so this cannot raise them before their checks. It
  // also puts the shared setting back for later tests.
  SetCompileThreadsLow(false);
}

}  // namespace
}  // namespace prismark
