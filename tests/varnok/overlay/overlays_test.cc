#include <cctype>

#include "qor/ui/key_binds.h"
#include "qor/ui/window.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui/desktop.h"
#include "tests/varnok/overlay/overlay_fixture.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/kit/rect.h"
#include "varnok/online/comms/state/engine_state.h"
#include "varnok/overlay/chat/broadcast_banner.h"
#include "varnok/overlay/chat/chat_view.h"
#include "varnok/overlay/perf_overlay.h"
#include "varnok/overlay/playtest_mark.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using enum qor::ui::VirtualKey;
using comms::Channel;
using testing::ElementsAre;
using testing::FieldsAre;

using Metrics = OverlayTest;

TEST_F(Metrics, TheKeyStepsTheLevelAndTheMenuHidesThem) {
  ui_.Resize(1920, 1080);
  CreatePerfOverlay(&ui_.drawer());
  for (int frame = 0; frame < 100; ++frame) {
    ui_.clock().Advance(frame == 90 ? 40ms : 20ms);
    NotePresent({});
  }
  qor::ui::KeySet down;
  down.Set(kF2);
  for (const float bottom : {53.75f, 206.25f, 0.0f, 53.75f}) {
    qor::ui::RunKeyBinds(kF2, down);
    const test::Picture picture = ui_.Screenshot(fmt::format("metrics-{}", bottom));
    EXPECT_EQ(PerfOverlayBottom(), bottom);
    EXPECT_EQ(picture.At(17, 17) != 0, bottom > 0);
  }
  launcher_showing_ = true;
  ui_.RunFrames();
  EXPECT_EQ(PerfOverlayBottom(), 0);
}

class ChatOverlay : public OverlayTest {
 protected:
  // Whether the line is open and the talk key held are the process's, and a case may end with
  // either: each case begins with both let go.
  ChatOverlay() {
    comms::SetTyping(false);
    comms::SetPushToTalk(false);
    // So that a text goes to the outbox, which no engine empties here.
    comms::SetJoinedAddress("192.0.2.1:7777");
  }
  ~ChatOverlay() override { comms::SetJoinedAddress(""); }

  ChatInput input_;
  test::FunctionDialog dialog_{&ui_.drawer(), [this] {
                                 if (const auto broadcast = comms::CurrentBroadcast())
                                   DrawBroadcastBanner(*broadcast);
                                 input_.Frame(ImGui::GetIO());
                                 DrawChat(input_);
                               }};
};

TEST_F(ChatOverlay, TypesEditsAndSendsALine) {
  ui_.Press(kY);
  ui_.Type(" hé€");
  ui_.Press(kBackspace);
  ui_.Press(kTab);
  ui_.Press(kReturn);
  EXPECT_THAT(comms::TakeOutbox(), ElementsAre(FieldsAre(Channel::kSquad, "hé")));
  EXPECT_TRUE(!comms::Typing() && comms::TypingOrJustClosed());
  ui_.RunFor(450ms);
  EXPECT_FALSE(comms::TypingOrJustClosed());

  ui_.Press(kT);
  ImGui::SetClipboardText((std::string(119, 'x') + "\n€€").c_str());
  ui_.SetDown(kRightControl, true);
  ui_.Press(kV);
  EXPECT_EQ(input_.text(), std::string(119, 'x') + "€");
  ui_.Press(kEscape);
  EXPECT_THAT(comms::TakeOutbox(), ElementsAre());
}

// However few frames run while the player types, the line takes every character typed after the
// key that opens it, in the frame that opens it and in all that follow, and says once each time it
// opens that it takes what is typed.
TEST_F(ChatOverlay, TakesAllThatIsTypedAfterItsKeyInAnyFrame) {
  constexpr char kTakes[] = "VN chat: the line takes what is typed";
  qor::SetLogLevel(qor::LogLevel::kDebug);
  const test::LogCapture log;
  // A capital presses its key, which is let go after the next frame, a small letter is a character
  // that the platform delivers, and "|" runs a frame. What comes before the opening key is the
  // game's.
  constexpr std::string_view kTypings[] = {
      "THhEeLl|Ll|Oo|",    "xTHhEe|Ll|Ll|Oo|",    "Thello|",
      "T|Hh|Ee|Ll|Ll|Oo|", "T|||Hh|Ee|Ll|Ll|Oo|", "xT|hello|",
  };
  qor::ui::WindowInputListener& platform = ui_.drawer().input();
  for (int opened = 1; const std::string_view typing : kTypings) {
    std::vector<qor::ui::KeyEvent> held;
    for (const char step : typing) {
      if (step == '|') {
        ui_.RunFrames();
        for (qor::ui::KeyEvent& key : held) platform.OnKeyUp(key);
        held.clear();
      } else if (std::isupper(step)) {
        const std::string_view name(&step, 1);
        held.push_back(
            {.key = std::ranges::find(qor::ui::KeyTable(), name, &qor::ui::KeyInfo::name)->key});
        platform.OnKeyDown(held.back());
      } else {
        qor::ui::KeyEvent character{.character = static_cast<char32_t>(step)};
        platform.OnKeyChar(character);
      }
    }
    // ImGui may spread what came before one frame over the next ones.
    ui_.RunFrames(12);
    EXPECT_EQ(input_.text(), "hello") << typing;
    EXPECT_EQ(log.Count(kTakes), opened++);
    ui_.Press(kEscape);
  }
}

// A line typed between two slow frames, each letter's key pressed and let go, is whole in the
// frame after it, and a Backspace and Enter typed with it still edit and send it.
TEST_F(ChatOverlay, TakesALineTypedBetweenTwoFramesInTheNextOne) {
  ui_.Press(kT);
  for (const char letter : std::string_view("hellp"))
    ui_.QueueTap(qor::ui::VirtualKey(std::toupper(letter)), letter);
  ui_.RunFrames(1);
  EXPECT_EQ(input_.text(), "hellp");

  ui_.QueueTap(kBackspace);
  ui_.QueueTap(kO, 'o');
  ui_.QueueTap(kReturn);
  ui_.RunFrames(6);
  EXPECT_THAT(comms::TakeOutbox(), ElementsAre(FieldsAre(Channel::kAll, "hello")));
}

TEST_F(ChatOverlay, FollowsItsKeyFlags) {
  const test::ScopedFlag all("keybind_chat_all", "t, Mouse4"),
      talk("keybind_push_to_talk", "Shift");
  ui_.Press(kT);
  ui_.SetDown(kRightShift, true);
  EXPECT_TRUE(comms::PushToTalk() && !comms::Typing());
  ui_.Press(kMouseX1);
  EXPECT_TRUE(comms::Typing() && !comms::PushToTalk());
}

TEST_F(ChatOverlay, ShowsLinesVoicesAndABroadcastForTheirTime) {
  const double now = comms::Now();
  comms::AddLine(
      {now, Channel::kTeam, "Able",
       "A line that is long enough to be wrapped at the edge of the panel, and then some"});
  comms::AddLine(
      {.time = now, .text = "Chat is not available on this server yet.", .notice = true});
  comms::ShowBroadcast({"Restart in two minutes", comms::Broadcast::Kind::kRestart, now, 10});
  comms::SetSpeaking({"Baker", "Charlie"});
  comms::SetTransmitting(true);
  ui_.Press(kT);
  ui_.Type("  on my way");
  ui_.RunFor(1s);
  // Above the banner there is room for the newest line alone, and once it has gone for the rest.
  const test::Picture picture = ui_.Screenshot("chat");
  for (const uint32_t colour : {0xCE3E30u, 0x82E178u})
    EXPECT_GT(std::ranges::count(picture.pixels, colour), 0);
  ui_.clock().Advance(10s);
  EXPECT_GT(std::ranges::count(ui_.Screenshot("chat-after-the-banner").pixels, 0x78B4FFu), 0);

  ui_.Press(kEscape);
  comms::ForgetConnection();
  ui_.clock().Advance(11s);
  EXPECT_EQ(std::ranges::max(ui_.Screenshot().pixels), 0u);
}

// Whatever their length, names and texts stay within the panel, whose right edge lies at 38% of
// the width and a little more.
TEST_F(ChatOverlay, LongNamesAndTextsStayInsideThePanel) {
  const double now = comms::Now();
  const std::string longest(255, 'W');
  // Over what an earlier case showed, which would cover the chat's right.
  comms::ShowBroadcast({.start = now, .seconds = 0});
  comms::AddLine({now, Channel::kTeam, std::string(40, 'M'), "a short line"});
  comms::AddLine({now, Channel::kSquad, longest, "the text of a name that fills every byte"});
  comms::AddLine({now, Channel::kAll, "Able", std::string(200, 'X')});
  comms::SetSpeaking({longest, longest});
  ui_.RunFrames(2);
  const test::Picture picture = ui_.Screenshot("chat-long-names");
  const uint32_t right = 0.38f * picture.width + 20;
  uint32_t lettered = 0;
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) == 0) continue;
      ASSERT_LT(x, right) << "at " << x << ", " << y;
      lettered += (picture.At(x, y) & 0xC0C0C0) == 0xC0C0C0;
    }
  }
  EXPECT_GT(lettered, 0u) << "the texts show";
  comms::SetSpeaking({});
}

// However long its lines, the chat keeps to its own box and leaves a server's broadcast whole, with
// the input line open or closed, at either size.
TEST_F(ChatOverlay, LeavesTheBroadcastBannerUncovered) {
  const std::string longest(255, 'W');
  kit::Rect area;
  const test::FunctionDialog probe(&ui_.drawer(), [&] {
    if (const auto broadcast = comms::CurrentBroadcast()) area = BroadcastBannerArea(*broadcast);
  });
  for (const auto& [width, height] : {std::pair(1280, 720), std::pair(1920, 1080)}) {
    ui_.Resize(width, height);
    const double now = comms::Now();
    for (int i = 0; i < 10; ++i) comms::AddLine({now, Channel::kAll, "Able", longest});
    comms::ShowBroadcast({"Restart in two minutes", comms::Broadcast::Kind::kRestart, now, 30});
    for (const bool typing : {false, true}) {
      if (typing) ui_.Press(kT);
      ui_.RunFor(500ms);
      test::Picture banner;
      {
        const test::ScopedFlag no_lines("vn_text_chat", "false");
        banner = ui_.Screenshot();
      }
      const test::Picture both = ui_.Screenshot(
          fmt::format("chat-and-banner-{}x{}{}", width, height, typing ? "-typing" : ""));
      // Above the countdown at its foot, which moves from one frame to the next.
      const float countdown = 11 * static_cast<float>(height) / 1080;
      uint32_t banner_pixels = 0;
      for (auto y = static_cast<uint32_t>(area.min.y); y < area.max.y - countdown; ++y) {
        for (auto x = static_cast<uint32_t>(area.min.x); x < area.max.x; ++x) {
          banner_pixels += banner.At(x, y) != 0;
          ASSERT_EQ(both.At(x, y), banner.At(x, y))
              << "at " << x << ", " << y << " of " << width << " x " << height;
        }
      }
      EXPECT_GT(banner_pixels, area.width() * (area.height() - countdown) / 2);
      EXPECT_GT(std::ranges::count_if(
                    both.pixels, [](uint32_t pixel) { return (pixel & 0xC0C0C0) == 0xC0C0C0; }),
                1000)
          << "the lines show";
    }
    ui_.Press(kEscape);
  }
  comms::ShowBroadcast({.start = comms::Now(), .seconds = 0});
}

// The banner grows with the lines that its text breaks into, which break at blanks alone: words of
// points and digits, as versions are, that fill most of a line each lie wholly inside it.
TEST_F(ChatOverlay, TheBroadcastBannerHoldsEveryLineOfItsText) {
  const test::ScopedFlag no_lines("vn_text_chat", "false");
  const std::string version = "0.4.6.2.0.4.6.2.0.4.6.2.0.4.6.2.0";
  const std::string text = fmt::format("{0} {0} {0} {0} {0} {0}", version);
  constexpr ImU32 kTextColour = IM_COL32(0xf1, 0xea, 0xd3, 255);
  for (const auto& [width, height] : {std::pair(1280, 720), std::pair(1920, 1080)}) {
    SCOPED_TRACE(width);
    ui_.Resize(width, height);
    const comms::Broadcast broadcast{text, comms::Broadcast::Kind::kGameUpdate, comms::Now(), 30};
    comms::ShowBroadcast(broadcast);
    ui_.RunFor(500ms);
    ui_.Screenshot(fmt::format("banner-versions-{}x{}", width, height));
    const kit::Rect area = BroadcastBannerArea(broadcast);
    int letters = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data && list < data->CmdListsCount; ++list) {
      for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
        if (vertex.col != kTextColour) continue;
        ++letters;
        ASSERT_TRUE(vertex.pos.x >= area.min.x && vertex.pos.x <= area.max.x &&
                    vertex.pos.y >= area.min.y && vertex.pos.y <= area.max.y)
            << vertex.pos.x << ", " << vertex.pos.y << " outside the banner";
      }
    }
    EXPECT_GT(letters, 0);
  }
  comms::ShowBroadcast({.start = comms::Now(), .seconds = 0});
}

TEST(PlaytestMark, EachFreshPressOfRAppendsALine) {
  const test::TempDir dir;
  const test::ScopedEnv file("VN_MARK_FILE", dir.Write("marks", "old\n"));
  const auto context = qor::ui::WindowedAppContext::Create();
  const auto window = qor::ui::Window::Create(*context, {});
  InstallPlaytestMark(window.get());
  test::Xdotool({"windowfocus", "--sync", test::XWindowId(*window), "key", "r", "e", "r"});
  ASSERT_TRUE(test::RunUntil(*context, [&] { return dir.Read("marks").ends_with("mark 2\n"); }));
  EXPECT_THAT(dir.Read("marks"),
              testing::MatchesRegex("old\n([0-9-]{10} [0-9:.]{12}  mark [12]\n){2}"));
}

}  // namespace
}  // namespace varnok
