// Step 9 of the setup: thanks, what the playtest is about, the community and Steam, and the end.
#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr ImU32 kNoteFill = 0xffb8d3dc;

// The same test that EndSetup makes through AskForRestartIfDue, so the button's text and the
// notice foretell what finishing does.
bool RestartDue(const GameMenu& menu) {
  for (const auto& [key, value] : menu.start_values) {
    if (StartChanged(menu, key)) return true;
  }
  return false;
}

// Without a stored name the title thanks "SOLDIER".
std::string Title(const GameMenu& menu) {
  return "THANK YOU, " + qor::ToUpper(menu.settings.Get("player_name", "SOLDIER"));
}

// Gives the y below it.
float ReportNote(Frame& frame, const SetupPanel& panel, float y) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect box{{panel.min.x + 24 * s, y}, {panel.max.x - 24 * s, y + 50 * s}};
  kit::Fill(frame.draw, box, kNoteFill);
  kit::Fill(frame.draw, Rect::Sized(box.min, {4 * s, box.height()}), kit::kStampRed);
  kit::Spaced(frame.draw, fonts.caption, 9.5f * s, {box.min.x + 16 * s, y + 10 * s}, kit::kStampRed,
              "FOUND A BUG?", 1.5f * s);
  kit::Wrapped(frame.draw, fonts.plain, 12 * s, {box.min.x + 16 * s, y + 24 * s}, kit::kInk,
               HasCommunityLink()
                   ? "Report an issue on the main menu shows your log file and opens our Discord: "
                     "tell us what you did, what you saw and what you expected."
                   : "Report an issue on the main menu shows your log file. No community "
                     "invitation is set in this build.",
               box.width() - 32 * s);
  // The note is 50 units high and leaves 16 below it, so what follows starts 66 lower.
  return box.max.y + 16 * s;
}

// The cards only report their clicks. ReadyPage acts on them later, once it knows that the Steam
// question does not hold the input.
struct CardClicks {
  bool community = false;
  bool steam = false;
};

CardClicks Cards(Frame& frame, const SetupPanel& panel, float y) {
  const float s = frame.stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const bool added = SteamAdded(frame.menu);
  // The 64 units are the margins of 24 on both sides and a gap of 16. In a panel 864 wide each
  // card gets 400: the first covers 24 to 424, the second 440 to 840.
  const float x0 = panel.min.x, width = (panel.width() - 64 * s) / 2;
  kit::Spaced(frame.draw, fonts.caption, 10 * s, {x0 + 24 * s, y}, kit::kInkFaint,
              "STAY IN THE LOOP · THE OFFICIAL COMMUNITIES", 2 * s);
  const std::string body =
      CommunityText("Updates, servers, playtest news and bug reports: ", Maker().community_link);
  CardClicks clicks;
  clicks.community =
      InfoCard(frame, {{x0 + 24 * s, y + 18 * s}, {x0 + 24 * s + width, y + 182 * s}},
               {.kind = Info::Kind::kCommunity,
                .button = CommunityButton(),
                .tag = "COMMUNITY",
                .title = "Join our Discord",
                .body = body});
  clicks.steam = InfoCard(
      frame, {{x0 + 40 * s + width, y + 18 * s}, {panel.max.x - 24 * s, y + 182 * s}},
      {.kind = Info::Kind::kSteam,
       .button = Button::Y,
       .tag = "SHORTCUT",
       .title = added ? "Added to Steam" : "Add to Steam",
       .body = added
                   ? "In your Steam library, with the game's artwork."
                   : "A shortcut with the game's artwork and controller support in Big Picture."});
  kit::Wrapped(frame.draw, fonts.plain, 12.75f * s, {x0 + 24 * s, y + 196 * s}, kit::kInkSoft,
               "Thank you for playing. Everything you chose is in Settings, any time.",
               panel.width() - 48 * s);
  return clicks;
}

}  // namespace

// Builds the page from top to bottom, each part starting at the y that the one above left. Input
// is read after everything is drawn, because the cards' clicks come from drawing them.
void ReadyPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const float s = frame.stage.scale;
  menu.NotePage("setup ready");
  const bool restart = RestartDue(menu);
  std::vector<Cue> cues{
      {Button::A, restart ? "FINISH AND RESTART" : "INTO THE MAIN MENU", "", /*lit=*/true}};
  // The cue shows under the same condition that lets X work below.
  if (CommunityButton()) cues.push_back({Button::X, "JOIN OUR DISCORD"});
  cues.push_back({Button::Y, SteamAdded(menu) ? "ADDED TO STEAM" : "ADD TO STEAM"});
  cues.push_back({Button::B, "BACK"});
  const SetupPanel panel = SetupFrame(frame, 9, cues);
  Prompts(frame, frame.stage.At(kSetupStripX, kSetupStripY), cues, kSetupStripText);
  float y = SetupTitle(
      frame, panel, 9, Title(menu),
      "You are in an early playtest of Varnok Ostrel. The menus you see are a placeholder; the "
      "game "
      "behind them is what we are testing. What helps us most right now: how stable the servers "
      "and the game are for you, and every bug you find. New content comes once that is solid.");
  y = ReportNote(frame, panel, y);
  if (restart) {
    // Wrapped gives the height of the text, so the cards move down by as much as it needs, and 12
    // units more.
    y += kit::Wrapped(frame.draw, kit::GetFonts()->plain, 12 * s, {panel.min.x + 24 * s, y},
                      kit::kInkRed,
                      "Some of your graphics settings take effect when the game starts, so it "
                      "starts again when you finish (a few seconds).",
                      panel.width() - 48 * s) +
         12 * s;
  }
  const CardClicks clicks = Cards(frame, panel, y);
  // Called in every frame that shows the page; the check itself starts once for each menu.
  CheckSteamOnce(menu);
  // While the question is up its keys must not also end the setup, go back or open the link.
  if (SteamDialog(frame)) return;

  const Input& input = frame.input;
  // Key and click lead to the same action, here and for Steam.
  if ((input.x && CommunityButton()) || clicks.community) OpenUrl(Maker().community_link);
  if (input.y || clicks.steam) OpenSteamDialog(menu);
  // A comes before B, so a frame with both moves the setup one way only. From this page SetupNext
  // ends the setup.
  if (input.a) {
    SetupNext(menu);
  } else if (input.b) {
    SetupBack(menu);
  }
}

}  // namespace varnok::menu
