// Step 7 of the setup: how the microphone works in a match's voice chat.
#include <cmath>

#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// The setup state keeps the choice as a plain int in which a negative value means that none was
// made yet, so both of these must stay at zero or above.
enum VoiceChoice { kOpenMic, kPushToTalk };

constexpr ImU32 kNoteFill = 0xffb8d3dc;
constexpr char kTalkFlag[] = "keybind_push_to_talk";

// In metres; 50 when the flag holds nothing sensible.
long VoiceRange(const GameMenu& menu) {
  // Rounded to the nearest metre before the test: 0.4 becomes 0 and so gives 50, while 49.6 gives
  // 50 by rounding.
  const long range = std::lround(LeadingNumber(menu.Cvar("vn_voice_range")));
  return range > 0 ? range : 50;
}

struct Cards {
  Rect left;
  Rect right;
};

Cards CardsIn(const SetupPanel& panel, float y, float s) {
  // The 64 units are a margin of 24 at either side and a gap of 16 between the cards. At scale 1 a
  // panel 680 wide gives cards of 308: the left from 24 to 332, the right from 348 to 656.
  const float width = (panel.width() - 64 * s) / 2;
  const Rect left{{panel.min.x + 24 * s, y + 4 * s}, {panel.min.x + 24 * s + width, y + 226 * s}};
  return {left, left.Moved({width + 16 * s, 0})};
}

void KeyRow(Frame& frame, const Rect& card, std::string_view key) {
  GameMenu& menu = frame.menu;
  const float s = frame.stage.scale;
  ImFont* font = kit::GetFonts()->caption;
  const ImVec2 at{card.min.x + 20 * s, card.max.y - 44 * s};
  // A flag name stands here while a new key is awaited. VoicePage holds X and B back on the same
  // test.
  const bool capturing = !menu.input.capture_flag.empty();
  kit::Spaced(frame.draw, font, 9.5f * s, at, kit::kInkFaint,
              capturing ? "PRESS A KEY (ESC KEEPS THE OLD ONE)" : "HOLD", 1.5f * s);
  // While a key is awaited the prompt has the row to itself, so neither the old key nor the hint
  // is drawn.
  if (capturing) return;
  // The width that comes back places the hint 12 units after the key, whether its caption is one
  // letter or a long name. An empty key is shown as B.
  const float width =
      kit::Glyph(frame.draw, kit::Style::Keyboard, Button::Key, key.empty() ? "B" : key,
                 {card.min.x + 60 * s, card.max.y - 39 * s}, 22 * s);
  kit::Spaced(frame.draw, font, 9.5f * s, {card.min.x + 60 * s + width + 12 * s, at.y},
              kit::kInkFaint, menu.input.keyboard_last() ? "F CHANGES IT" : "X CHANGES IT",
              1.5f * s);
}

void Note(Frame& frame, const SetupPanel& panel, long range) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  // Hangs from the panel's lower edge, 54 units tall, and does not depend on where the cards end.
  const Rect box{{panel.min.x + 24 * s, panel.max.y - 74 * s},
                 {panel.max.x - 24 * s, panel.max.y - 20 * s}};
  kit::Fill(frame.draw, box, kNoteFill);
  kit::Fill(frame.draw, Rect::Sized(box.min, {4 * s, box.height()}), kit::kStampRed);
  kit::Spaced(frame.draw, fonts.caption, 9.5f * s, box.min + ImVec2(16 * s, 10 * s), kit::kStampRed,
              "BOTH TEAMS HEAR YOU", 1.5f * s);
  kit::Wrapped(frame.draw, fonts.plain, 12 * s, box.min + ImVec2(16 * s, 24 * s), kit::kInk,
               fmt::format("Everyone within about {} metres hears you, friend or enemy, from your "
                           "direction: careful near the enemy. Text chat is there too (T to all, Y "
                           "to your team, U to your squad), and all of it can be changed or turned "
                           "off in Settings, Audio.",
                           range),
               box.width() - 32 * s);
}

// This page writes the voice mode here and nowhere else, so going back leaves the setting as it
// was. VoicePage reads the same words when it picks its first choice.
void GoOn(GameMenu& menu, int choice, const std::string& key) {
  menu.SetCvar("vn_voice_mode", choice == kPushToTalk ? "push" : "open");
  QOR_LOG_INFO("VN setup: voice chat {} (push to talk key {})",
               choice == kPushToTalk ? "push to talk" : "open mic", key);
  SetupNext(menu);
}

}  // namespace

void VoicePage(Frame& frame) {
  GameMenu& menu = frame.menu;
  // A reference into the menu's state: what is assigned below is still there in the next frame.
  int& choice = menu.State<SetupFlow>().voice_choice;
  const float s = frame.stage.scale;
  menu.NotePage("setup voice");
  // The first time round, the choice comes from the setting. Whatever is not "push" counts as open
  // mic.
  if (choice < 0)
    choice = menu.settings.Is(CvarKey("vn_voice_mode"), "push") ? kPushToTalk : kOpenMic;
  CaptureKeyInto(frame);
  std::vector<Cue> cues{{Button::A, "GOT IT", "", /*lit=*/true}};
  // The strip offers X under the same condition on the choice as the input below, so that it names
  // no key that would do nothing.
  if (choice == kPushToTalk) cues.push_back({Button::X, "CHANGE THE KEY"});
  cues.push_back({Button::B, "BACK"});
  const SetupPanel panel = SetupFrame(frame, 7, cues);
  if (!CaptureStrip(frame))
    Prompts(frame, frame.stage.At(kSetupStripX, kSetupStripY), cues, kSetupStripText);
  // One value for the title's text and for the note, so that the two name the same distance.
  const long range = VoiceRange(menu);
  const float y = SetupTitle(
      frame, panel, 7, "VOICE CHAT",
      fmt::format("Voice chat is on in every match, and it is how a squad wins. Players near you "
                  "hear you: both teams, within about {} metres, from where you stand, fading with "
                  "distance. Pick how your mic works.",
                  range));
  const std::string key = menu.Cvar(kTalkFlag);
  const Cards cards = CardsIn(panel, y, s);
  const bool left_clicked = ChoiceCard(
      frame, cards.left, choice == kOpenMic,
      {.tag = "RECOMMENDED",
       .title = "OPEN MIC",
       .body = "Your mic is live whenever you speak louder than the room: no key to hold, with a "
               "controller or a keyboard.",
       .bullets = {"Your voice goes out as you talk; a short pause closes it.",
                   "Too sensitive? Settings, Audio has the sensitivity and the volume.",
                   "Mute yourself any time there too."}});
  const bool right_clicked = ChoiceCard(
      frame, cards.right, choice == kPushToTalk,
      {.title = "PUSH TO TALK",
       .body = "Hold a key while you talk, and your mic is off otherwise.",
       .bullets = {"Needs a keyboard key: with a controller, Open mic is the way to talk.",
                   "The key can be changed here and in Settings, Controls."}});
  // Has to come after the right card, whose face is a filled rectangle that would cover the row.
  KeyRow(frame, cards.right, key);
  Note(frame, panel, range);

  const Input& input = frame.input;
  // Input is handled after the drawing, so a new choice shows from the next frame on.
  if (input.left) choice = kOpenMic;
  if (input.right || left_clicked || right_clicked) {
    // A click goes before the stick or keys. A click on the left card alone gives open mic even if
    // right is pressed in the same frame; right alone, or a click on the right card, gives push to
    // talk.
    choice = right_clicked || !left_clicked ? kPushToTalk : kOpenMic;
  }
  // Tests the choice as just updated, so right and X in one frame already ask for a key. A second
  // X does not begin again while one is awaited.
  if (input.x && choice == kPushToTalk && menu.input.capture_flag.empty()) {
    BeginKeyCapture(menu, kTalkFlag, 0);
  }
  // Leaves before B is looked at: with both pressed in one frame, the setup goes forward.
  if (input.a || input.rb) return GoOn(menu, choice, key);
  if (input.b && menu.input.capture_flag.empty()) SetupBack(menu);
}

}  // namespace varnok::menu
