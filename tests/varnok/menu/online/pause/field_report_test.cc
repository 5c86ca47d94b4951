#include <fmt/format.h>

#include <cstdlib>
#include <tuple>

#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/online/comms/state/engine_state.h"

namespace varnok::menu {
namespace {

TEST(FieldReport, TheCaptionNamesTheServerItsRateAndItsKind) {
  EXPECT_EQ(FieldReportCaption("", std::nullopt, 60), "FIELD REPORT · THIS SERVER · 60HZ");
  EXPECT_EQ(FieldReportCaption("Joined", std::nullopt, 30), "FIELD REPORT · JOINED · 30HZ");
  const ServerInfo listed{.name = "abcdefghij abcdefghij abcdefghij", .official = true, .tick = 50};
  EXPECT_EQ(FieldReportCaption("Joined", listed, 60),
            "FIELD REPORT · ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH · 30HZ · OFFICIAL");
  // 29 bytes, then a two-byte letter that would be cut in half.
  const ServerInfo accented{.name = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xc3\xa9", .tick = 75};
  EXPECT_EQ(FieldReportCaption("", accented, 30),
            "FIELD REPORT · AAAAAAAAAAAAAAAAAAAAAAAAAAAAA · 75HZ · COMMUNITY");
}

// A sender of every byte a name may have takes at most half of the chat's row, and the text shows
// behind the name.
TEST_F(PauseTest, TheRecentChatShowsTheTextBehindALongName) {
  comms::AddLine({comms::Now(), comms::Channel::kTeam, std::string(255, 'W'), "follow me"});
  StartPause();
  const test::Picture picture = ui.Screenshot("pause-long-name");
  const Stage stage(ImGui::GetIO().DisplaySize);
  const auto blue_sender = [](uint32_t rgb) { return (rgb & 0xff) > 0x70 && (rgb >> 16) < 0x50; };
  const auto ink = [](uint32_t rgb) {
    const int red = rgb >> 16, blue = rgb & 0xff;
    return red < 0x90 && blue < 0x90 && std::abs(blue - red) < 0x30;
  };
  // Over the sheet's text column, 820 to 1212.
  const uint32_t left = stage.At(820, 0).x, right = stage.At(1212, 0).x;
  const uint32_t middle = stage.At(1016, 0).x;
  uint32_t sender_end = 0, row = 0;
  for (uint32_t y = stage.At(0, 93).y; y < stage.At(0, 503).y; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      if (blue_sender(picture.At(x, y)) && x > sender_end) std::tie(sender_end, row) = {x, y};
    }
  }
  ASSERT_GT(sender_end, 0u) << "the sender shows";
  EXPECT_LE(sender_end, middle);
  uint32_t text = 0;
  for (uint32_t y = row - 8; y < row + 8; ++y) {
    for (uint32_t x = sender_end + 1; x < right; ++x) text += ink(picture.At(x, y));
  }
  EXPECT_GT(text, 10u) << "the text's letters";
}

TEST_F(PauseTest, RCopiesTheHostedMatchsAddressForFriends) {
  StartPause();
  PrivateMatchState& match = menu->State<PrivateMatchState>();
  ui.Press(Key::kR);
  EXPECT_FALSE(log.Has("the address copied")) << "only a match hosted here has one";

  match.hosting = match.own_match = true;
  // Read from a status file that is not there, it would be empty.
  match.status_read_at = 1e9;
  match.status = {.address = "1.2.3.4:18300", .reachable = "false", .players = 1, .port = 18300};
  ui.RunFrames();
  ui.Press(Key::kR);
  EXPECT_STREQ(ImGui::GetClipboardText(), "1.2.3.4:18300");
  EXPECT_TRUE(log.Has("VN private match: the address copied for friends"));
  EXPECT_GT(match.address_copied_at, 0);
  EXPECT_EQ(menu->page, Page::kPause) << "R is no other button here";
}

// Thirty bytes of the widest capitals give way within the sheet's text column, at either size, and
// the rate still shows at the caption's end.
TEST_F(PauseTest, ALongNameOfWideLettersKeepsTheCaptionOnTheSheet) {
  constexpr ImU32 kCaptionGrey = 0xff5d6b70;
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    StartPause("player_name = Ada\n");
    menu->join.name = std::string(30, 'W');
    ui.RunFrames(2);
    ui.Screenshot(fmt::format("pause-long-caption-{}x{}", width, height));
    const Stage stage(ImGui::GetIO().DisplaySize);
    const auto caption = test::DrawnWithin(stage.Box(800, 100, 1280, 125), kCaptionGrey);
    ASSERT_TRUE(caption);
    EXPECT_LE(caption->max.x, stage.At(1212, 0).x + 0.5f)
        << "ends at " << caption->max.x << ", the column at " << stage.At(1212, 0).x;
    EXPECT_GT(caption->max.x, stage.At(1150, 0).x) << "the rate at its end";
  }
}

}  // namespace
}  // namespace varnok::menu
