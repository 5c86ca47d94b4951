// The services against translated code, judged by what the sample title says that it saw.
#include <gmock/gmock.h>

#include "tests/support/own_process.h"
#include "tests/support/scoped_state.h"
#include "tests/support/title/fake_menu.h"
#include "tests/support/title/title_run.h"
#include "tests/support/wait.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/identity.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/guest/options.h"
#include "varnok/guest/tick_rate.h"

namespace varnok {
namespace {

using test::TitleRun;
using test::WaitUntil;
using testing::ElementsAre;
using Show = MenuPort::Show;

bool Reaches(DriverStage stage) {
  return WaitUntil([&] { return MenuDriverStage() == stage; });
}

bool WaitFrames(int count) {
  // The goal is worked out once, when the lambda is made, so it does not move along with the
  // frames.
  return WaitUntil([goal = PresentedFrames() + count] { return PresentedFrames() >= goal; });
}

std::string StagesEntered(const TitleRun& title) {
  std::string stages;
  for (std::string_view line : title.log().lines()) {
    // Keeps the first character after the prefix, the stage's number, so the walk reads as one
    // digit per stage.
    if (qor::ConsumePrefix(line, "VN menu driver: stage ")) stages += line[0];
  }
  return stages;
}

// The title runs once in a process, and the menu driver's stage and the tick rate it fixes last as
// long as the process: each case runs the title in a process of its own.
TEST(SteeredTitle, IsSignedInAndTakenToAServerAndBack) {
  test::RunInOwnProcess([] {
    const test::ScopedEnv copy("VN_LOOPBACK_ADDR", "127.0.0.5");
    SetPlayerIdentity("A name that is too long", 0x100);
    test::FakeMenu menu;
    const TitleRun title;
    // Twenty frames go by without the walk getting past the title, because the menu does not let
    // the player sign in yet.
    ASSERT_TRUE(WaitFrames(20));
    EXPECT_EQ(MenuDriverStage(), kStageTitle) << "the launcher holds the game";

    menu.lets_sign_in = true;
    ASSERT_TRUE(WaitUntil([&] { return menu.TimesShown(Show::kGameMenu) == 1; }));
    EXPECT_THAT(title.Reports("signed in as "),
                ElementsAre("A name that is  id 00000104 state 2 nat 1 language 1"));
    EXPECT_EQ(menu.game_signals, 1);

    StartAutoJoin("Harbour | night");
    ASSERT_TRUE(WaitUntil(LevelLoaded));
    GameCommand("setSetting", "audio,subtitles,1");
    FlashCall("_root.contentMC.loader1.toggleSpawnMode");
    FlashCall("method:_root.contentMC.loader1|onSpawnDown");
    GameCommand("doSpawn");
    ASSERT_TRUE(title.WaitFor("screen match"));
    EXPECT_EQ(TakeScoreEvents()["CQ_StringForDeploy"].total, 10);
    // Taking the events also empties them.
    EXPECT_TRUE(TakeScoreEvents().empty());

    RunPauseAction(3);
    ASSERT_TRUE(WaitUntil([&] { return menu.TimesShown(Show::kGameMenu) == 2; }));
    EXPECT_EQ(StagesEntered(title), "1234572");
    EXPECT_THAT(title.Reports("command "),
                ElementsAre("joinServer|Harbour | night", "selectKit|0", "selectSpawnPoint|-1",
                            "setSetting|audio,subtitles,1", "selectSpawnPoint|0",
                            "selectSpawnPoint|2", "doSpawn|", "doExitLevel|"));
    EXPECT_THAT(title.Reports("notification 02000001 "), ElementsAre("001510F0"));
    // Leaving by the pause action is the player's own choice, so no notice is shown.
    EXPECT_EQ(menu.TimesShown(Show::kLostNotice), 0);
  });
}

TEST(SteeredTitle, AFailedJoinAndALostConnectionBothEndAtTheMainMenu) {
  test::RunInOwnProcess([] {
    test::FakeMenu menu;
    menu.lets_sign_in = true;
    const TitleRun title("fail_join\nlose_connection 0.1");
    ASSERT_TRUE(Reaches(kStageMainMenu));
    StartAutoJoin("Harbour");
    ASSERT_TRUE(Reaches(kStageMainMenu));
    StartTutorial();
    ASSERT_TRUE(Reaches(kStageMainMenu));
    // 12 leads to the main menu, 3462 is the join that fails, and 4572 is the tutorial whose
    // connection is lost. The tutorial starts without stage 3, the walk through the menus.
    EXPECT_EQ(StagesEntered(title), "1234624572");
    EXPECT_EQ(menu.TimesShown(Show::kLostNotice), 1);
  });
}

TEST(SteeredTitle, TicksAtTheAdoptedRateWhateverTheFrameRate) {
  test::RunInOwnProcess([] {
    // Has to come before the title starts, since the rate can no longer change once its timers
    // exist, as the refusal below shows.
    ASSERT_TRUE(SetTickRate(75));
    SetFrameRate(10);
    const TitleRun title("skip_menus");
    ASSERT_TRUE(title.WaitFor("tick rate 75"));
    EXPECT_FALSE(SetTickRate(30));

    // A loaded machine can only make both fewer, so the time bounds them from above.
    const auto start = qor::Clock::now();
    const uint64_t first_frame = PresentedFrames();
    ASSERT_TRUE(WaitFrames(15));
    // Allows two frames beyond the 10 a second, for those at the edges of the measured time.
    EXPECT_LE(PresentedFrames() - first_frame, 10 * qor::SecondsSince(start) + 2);
    const uint64_t ticks_before = ClientTicks();
    // The title's own count is read between two readings of ours, so it must lie between them
    // however many ticks pass meanwhile.
    const uint64_t own_count = std::stoi(title.Ask("ticks "));
    EXPECT_GE(own_count, std::max<uint64_t>(ticks_before, 75));
    EXPECT_LE(own_count, ClientTicks());
  });
}

TEST(SteeredTitle, ShowsTheEffectsAsTheOptionsSay) {
  test::RunInOwnProcess([] {
    const TitleRun title("skip_menus");
    EXPECT_EQ(title.Ask("effects "), "blur 1.000 shake 1.000 pose 1.000");
    FLAGS_vn_motion_blur.Set(false);
    FLAGS_vn_camera_shake_strength.Set(500);
    // The strength is a percentage that stops at 200, so 500 gives 2.000.
    EXPECT_EQ(title.Ask("effects "), "blur 0.000 shake 2.000 pose 1.000");
    FLAGS_vn_camera_shake.Set(false);
    FLAGS_vn_smooth_bones.Set(true);
    SetFrameRate(0);
    // Without a frame limit some frames fall between two ticks, and their pose share is below 1. A
    // single answer may still miss such a frame, so the question is repeated.
    EXPECT_TRUE(WaitUntil(
        [&] { return title.Ask("effects ").starts_with("blur 0.000 shake 0.000 pose 0."); }));
  });
}

// Keeps the peaks of the last frame, which holds a whole wave of either tone.
struct Peaks final : qor::audio::AudioOutput {
  void Submit(qor::audio::Frame frame) override {
    std::array<float, 2> peaks{};
    // The samples of the two channels alternate; the title plays its music in the first and its
    // voices in the second.
    for (size_t i = 0; i < frame.size(); ++i) peaks[i % 2] = std::max(peaks[i % 2], frame[i]);
    music = std::lround(100 * peaks[0]);
    voices = std::lround(100 * peaks[1]);
    // The silent output sets the pace: it takes each frame, and its queue length is reported as
    // our own.
    pace->Submit(frame);
  }
  uint32_t QueuedFrames() const override { return pace->QueuedFrames(); }

  // Static, because the audio system owns the output and the case cannot reach it, and atomic,
  // because another thread may write them. The -1 means that no frame has come yet, which 0 would
  // confuse with silence.
  static inline std::atomic<int> music = -1, voices = -1;
  const std::unique_ptr<AudioOutput> pace = qor::audio::CreateSilentOutput();
};

TEST(SteeredTitle, SoundsAsLoudAsTheVolumesSay) {
  test::RunInOwnProcess([] {
    const TitleRun title(
        "tones", {.audio_factory = [] {
          return std::make_unique<qor::audio::AudioSystem>(std::make_unique<Peaks>());
        }});
    const auto hears = [](int music, int voices) {
      // Waits until both match at once, since frames may still come with only one of two new
      // volumes applied.
      return WaitUntil([=] { return Peaks::music == music && Peaks::voices == voices; });
    };
    EXPECT_TRUE(hears(50, 50));
    FLAGS_vn_master_volume.Set(50);
    EXPECT_TRUE(hears(25, 25));
    FLAGS_vn_music_volume.Set(40);
    FLAGS_vn_voices_volume.Set(80);
    // The volumes multiply: a peak of 50 at half the master volume is 25, of which 40 percent is
    // 10 and 80 percent is 20.
    EXPECT_TRUE(hears(10, 20));
    SetGameAudioMuted(true);
    EXPECT_TRUE(hears(0, 0));
  });
}

}  // namespace
}  // namespace varnok
