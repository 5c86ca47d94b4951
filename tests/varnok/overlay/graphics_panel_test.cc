#include "varnok/overlay/graphics_panel/graphics_panel.h"

#include "qor/base/file.h"
#include "qor/cvar/registry.h"
#include "qor/input/gamepad_state.h"
#include "tests/support/scoped_state.h"
#include "tests/varnok/overlay/overlay_fixture.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/overlay/graphics_panel/rows.h"

// Three flags of the rows, whose owners are not linked here.
QOR_DEFINE_INT32(native_ao_mode, 0, "Test", "");
QOR_DEFINE_DOUBLE(vn_gamma, 1, "Test", "");
QOR_DEFINE_DOUBLE(native_grass_radius, 90, "Test", "");

namespace varnok {
namespace {

using namespace qor::input;
using enum qor::ui::VirtualKey;
using testing::ElementsAre;
using testing::Pair;

TEST(PanelRows, ShowAndStepTheirValues) {
  const struct {
    std::string_view name;
    const char *value, *shown, *down, *up;
  } kCases[] = {
      {"prismark_sharpness", "0.5", "Medium", "0.250000", "0.800000"},
      {"prismark_sharpness", "-1", "Default", "-1.000000", "0.250000"},
      {"native_ao_mode", "", "Off", "1", "1"},
      {"vn_brightness", "50", "+50", "45", "50"},
      // A value that is no number steps from the lowest end.
      {"vn_brightness", "nan", "+nan", "-50", "-50"},
      {"vn_gamma", "1.450000", "1.45", "1.4", "1.5"},
      {"vn_fov", "0", "86°", "84", "88"},
      {"frame_rate", "144", "144", "unlimited", "60"},
      // Not a choice's value, but a choice's label: the step goes on from that choice.
      {"frame_rate", "Unlimited", "Unlimited", "240", "30"},
      {"vn_performance_metrics", "Full", "Full", "fps", "off"},
  };
  for (const auto& c : kCases) {
    const panel::Row& row = *std::ranges::find(panel::Rows(), c.name, &panel::Row::name);
    EXPECT_THAT(
        (std::array{ValueText(row, c.value), Stepped(row, c.value, -1), Stepped(row, c.value, +1)}),
        ElementsAre(c.shown, c.down, c.up));
  }
}

class GraphicsPanel : public OverlayTest {
 protected:
  GraphicsPanel() {
    // A second call makes no second panel, which would toggle back at once.
    CreateGraphicsPanel(&ui_.drawer());
    CreateGraphicsPanel(&ui_.drawer());
    ui_.Press(kF8);
  }

  void Pad(uint16_t buttons, int times = 1) {
    while (times-- > 0) {
      GraphicsPanelPad(buttons);
      GraphicsPanelPad(0);
      ui_.RunFrames();
    }
  }
  void ClickReset() { ui_.Click(920, 628); }
  void ClickSave() { ui_.Click(975, 628); }
};

TEST_F(GraphicsPanel, AChangeIsATrialUntilItIsSaved) {
  ui_.Press(kDown);
  ui_.Press(kRight);
  EXPECT_EQ(FLAGS_native_ao_mode.Get(), 1);
  EXPECT_THAT(settings_, ElementsAre());
  EXPECT_EQ(ui_.Screenshot("graphics-panel").At(100, 100), 0u);

  ui_.SetDown(kF7, true);
  ui_.Press(kRight);
  EXPECT_EQ(FLAGS_native_ao_mode.Get(), 0);
  disk_full_ = true;
  ClickSave();
  EXPECT_TRUE(log_.Has("1 changes could not be saved"));
  disk_full_ = false;
  // Still comparing, and with the frame-rate row lying under the button.
  ClickSave();
  ui_.SetDown(kF7, false);
  EXPECT_THAT(settings_, ElementsAre(Pair("cvar.native_ao_mode", "1")));
  EXPECT_EQ(FLAGS_native_ao_mode.Get(), 1);
}

// The rows keep what they show between frames, and show anew what changes under them.
TEST_F(GraphicsPanel, ItsRowsShowAFlagThatChangesElsewhere) {
  const auto rows = [&] {
    ui_.RunFrames();
    // The list, below the frame times, which change in every frame.
    const test::Picture picture = ui_.Screenshot();
    std::vector<uint32_t> list;
    for (uint32_t y = 130; y < 600; ++y) {
      for (uint32_t x = 884; x < 1264; ++x) list.push_back(picture.At(x, y));
    }
    return list;
  };
  const std::vector<uint32_t> shown = rows();
  EXPECT_EQ(rows(), shown);
  qor::cvar::SetFlagByName("vn_gamma", "1.45");
  EXPECT_NE(rows(), shown);
  qor::cvar::SetFlagByName("vn_gamma", "1");
  EXPECT_EQ(rows(), shown);
}

TEST_F(GraphicsPanel, SteppingBackOrResetLeavesNoChange) {
  Pad(kButtonDpadUp, 9);
  Pad(kButtonDpadLeft);
  EXPECT_EQ(FLAGS_vn_gamma.Get(), 0.95);
  Pad(kButtonA);
  Pad(kButtonDpadDown, 2);
  Pad(kButtonDpadRight);
  EXPECT_EQ(FLAGS_vn_max_fps.Get(), 90);
  ClickReset();
  EXPECT_TRUE(log_.Has("1 changes put back"));
  EXPECT_EQ(FLAGS_vn_max_fps.Get(), 60);
}

TEST_F(GraphicsPanel, CapturesItsRowsAndYieldsToTheLauncher) {
  ui_.Press(kF6);
  ui_.RunFrames(3);
  const std::string capture = user_dir_.Read(qor::ListFolder(user_dir_ / "captures").at(0));
  EXPECT_EQ(std::ranges::count(capture, '\n'), 21);
  EXPECT_THAT(capture, testing::HasSubstr("\nGamma: 1.00\n"));

  Pad(kButtonB);
  Pad(kButtonLeftStick);
  EXPECT_FALSE(GraphicsPanelOpen());
  launcher_showing_ = true;
  ui_.Press(kF8);
  EXPECT_FALSE(GraphicsPanelOpen());
  launcher_showing_ = false;
  Pad(kButtonLeftStick | kButtonRightStick);
  EXPECT_TRUE(GraphicsPanelOpen());
}

// As its hint says, and as the pad's B does. Until the key is let go, the game's pad stays held
// back and nothing beneath takes the keyboard, so that neither the game nor a page repeats the
// press.
TEST_F(GraphicsPanel, EscapeAndTheKeyboardsBCloseIt) {
  const struct {
    const char* binding;
    qor::ui::VirtualKey key;
  } kCases[] = {{"E", kEscape}, {"E", kE}, {"G,Return", kReturn}};
  int closed = 0;
  for (const auto& [binding, key] : kCases) {
    const test::ScopedFlag bound("keybind_b", binding);
    if (!GraphicsPanelOpen()) ui_.Press(kF8);
    ASSERT_TRUE(GraphicsPanelOpen());
    ui_.SetDown(key, true);
    ui_.RunFrames(2);
    EXPECT_EQ(log_.Count("VN graphics panel: closed"), ++closed) << binding;
    EXPECT_TRUE(GraphicsPanelOpen() && GraphicsPanelTakesKeys()) << binding;
    ui_.SetDown(key, false);
    ui_.RunFrames(2);
    EXPECT_FALSE(GraphicsPanelOpen() || GraphicsPanelTakesKeys()) << binding;
  }
  // The key that was bound before is a key of the game's again.
  const test::ScopedFlag bound("keybind_b", "G");
  ui_.Press(kF8);
  ui_.Press(kE);
  EXPECT_TRUE(GraphicsPanelOpen());
}

// As its hint says, and as the pad's A does: Enter, or the key bound to A. A key that is bound to
// B as well closes the panel instead.
TEST_F(GraphicsPanel, TheKeyboardsAChangesTheRow) {
  ui_.Press(kDown);
  const struct {
    const char* binding;
    qor::ui::VirtualKey key;
  } kCases[] = {{"Space", kSpace}, {"Space", kReturn}, {"G", kG}};
  for (const auto& [binding, key] : kCases) {
    const test::ScopedFlag bound("keybind_a", binding);
    const int before = FLAGS_native_ao_mode.Get();
    ui_.Press(key);
    EXPECT_NE(FLAGS_native_ao_mode.Get(), before) << binding;
    EXPECT_TRUE(GraphicsPanelOpen()) << binding;
  }
  const test::ScopedFlag bound("keybind_b", "Return");
  const int before = FLAGS_native_ao_mode.Get();
  ui_.Press(kReturn);
  ui_.RunFrames(2);
  EXPECT_EQ(FLAGS_native_ao_mode.Get(), before);
  EXPECT_FALSE(GraphicsPanelOpen());
}

TEST_F(GraphicsPanel, ItsListScrollsNoFurtherThanItsLastRow) {
  // 656 pixels of rows in a list of 498: the last row ends at the list's bottom, 608.
  ui_.MoveMouse(1000, 300);
  ui_.TurnWheel(-50);
  ui_.Click(1000, 596);
  EXPECT_EQ(FLAGS_native_grass_radius.Get(), 180);
}

TEST_F(GraphicsPanel, SaysSoWhenACaptureCannotBeWritten) {
  user_dir_.Write("captures", "a file where the folder would be");
  ui_.Press(kF6);
  ui_.RunFrames(3);
  EXPECT_TRUE(log_.Has("the capture could not be written"));
  EXPECT_FALSE(log_.Has("(settings only)"));
  // A status line in green (#8FB34F) under the hints, from y 688 on.
  const test::Picture picture = ui_.Screenshot();
  int green = 0;
  for (uint32_t y = 688; y < 702; ++y) {
    for (uint32_t x = 896; x < 1100; ++x) green += (picture.At(x, y) >> 8 & 0xff) > 120;
  }
  EXPECT_GT(green, 20);
}

}  // namespace
}  // namespace varnok
