#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/online/private_match_state.h"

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

}  // namespace
}  // namespace varnok::menu
