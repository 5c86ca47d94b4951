// The field report: the right-hand sheet of the pause page. It tells where the player is, where
// they stand, how to talk, and how friends reach a match that this PC hosts.
#include <fmt/format.h>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/pause.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr float kTextLeft = 820;
constexpr float kTextRight = 1212;
constexpr float kTextWidth = kTextRight - kTextLeft;
// Counted in bytes, so a name in a script of several bytes per character shows fewer than 30
// characters.
constexpr size_t kNameBytes = 30;
constexpr size_t kChatLines = 4;
constexpr double kCopiedSeconds = 3;

// ImGui packs a colour with alpha in the top byte and red in the lowest, so kRed has red 0xc8,
// green 0x10 and blue 0x2e.
constexpr ImU32 kGrey = 0xff5d6b70;
constexpr ImU32 kTeamSender = 0xff96461e;
constexpr ImU32 kSquadSender = 0xff226b3d;
constexpr ImU32 kRed = 0xff2e10c8;
constexpr ImU32 kChipLight = 0xffe9f3f6;

// Runs down the sheet.
struct Sheet {
  // The sheet borrows the frame and must not outlive it.
  Frame& frame;
  // In stage units, not pixels. Whatever draws a row moves it on, so the order of the calls is the
  // order on the page.
  float y = 111;

  ImVec2 At(float x) const { return frame.stage.At(x, y); }
  float s() const { return frame.stage.scale; }

  // Leaves y where it is: the caller moves on by the height it wants.
  void Caption(std::string_view text, float size, float spacing, ImU32 colour) {
    kit::Spaced(frame.draw, kit::GetFonts()->caption, size * s(), At(kTextLeft), colour, text,
                spacing * s());
  }
  // Moves y by 28 units in all, so the caller can draw its first row at once.
  void Section(std::string_view title) {
    frame.draw->AddLine(At(kTextLeft), At(kTextRight), kit::kPaperEdge, s());
    y += 10;
    Caption(title, 10, 2, kGrey);
    y += 18;
  }
};

// The first bytes of the name, upper-cased, and never half of a character.
std::string ShortName(std::string_view name) {
  // If the cut would fall on a UTF-8 continuation byte, it moves back to the start of that
  // character. With a three-byte character at bytes 29 to 31, end goes from 30 to 29 and the whole
  // character is left out. A name of 30 bytes or fewer is kept whole.
  size_t end = std::min(name.size(), kNameBytes);
  while (end > 0 && end < name.size() && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  return qor::ToUpper(name.substr(0, end));
}

// Any other rate is shown as 30, so 0 and 64 both read 30.
int ShownTick(int tick) { return tick == 60 || tick == 75 || tick == 100 ? tick : 30; }

void Squad(Sheet& sheet) {
  const kit::Fonts& fonts = *kit::GetFonts();
  // A number below 1 means no squad, in both lines of text.
  const int squad = comms::Squad();
  sheet.Section("YOUR SQUAD");
  kit::Text(sheet.frame.draw, fonts.bold, 13.75f * sheet.s(), sheet.At(kTextLeft), kit::kInk,
            squad < 1 ? "Not in a squad" : fmt::format("Squad {}", squad));
  sheet.y += 17;
  kit::Text(sheet.frame.draw, fonts.plain, 12 * sheet.s(), sheet.At(kTextLeft), kGrey,
            squad >= 1 ? "My Squad leaves it; your squad mates are spawn points."
                       : "My Squad finds an open one: spawn on your squad mates.");
  sheet.y += 36;
}

std::string VoiceText(const GameMenu& menu) {
  const std::string mode = menu.Cvar("vn_voice_mode");
  // Only push and open are told apart; any other value, an empty one included, reads as VOICE OFF.
  if (mode == "push") {
    const std::string key = menu.Cvar("keybind_push_to_talk");
    // An unset key is shown as B.
    return fmt::format("VOICE: PUSH TO TALK, HOLD {}", key.empty() ? "B" : qor::ToUpper(key));
  }
  return mode == "open" ? "VOICE: OPEN MIC" : "VOICE OFF";
}

void Comms(Sheet& sheet) {
  Frame& frame = sheet.frame;
  const GameMenu& menu = frame.menu;
  const float s = sheet.s();
  sheet.Section("COMMS");
  const bool voice_off = menu.Cvar("vn_voice_mode") == "off";
  const Rect voice =
      Chip(frame, sheet.At(kTextLeft), 18 * s, VoiceText(menu), voice_off ? kChipLight : kit::kInk,
           voice_off ? kGrey : kit::kChalk, voice_off);
  // From here x is in pixels, as the chips give it, while the sheet's y stays in stage units.
  float x = voice.max.x + 6 * s;
  const std::string text_chat = menu.Cvar("vn_text_chat");
  if (text_chat == "1" || text_chat == "on" || text_chat == "true") {
    constexpr std::pair<std::string_view, std::string_view> kChannels[] = {
        {"keybind_chat_all", "ALL"},
        {"keybind_chat_team", "TEAM"},
        {"keybind_chat_squad", "SQUAD"}};
    for (const auto& [flag, channel] : kChannels) {
      const std::string key = menu.Cvar(flag);
      const std::string label =
          fmt::format("{} {}", key.empty() ? "?" : qor::ToUpper(key), channel);
      // Each chip is measured before it is drawn. The first that would pass the right edge ends
      // the row, so long key names cost the later channels their chips.
      if (x + ChipWidth(frame.stage, label) > frame.stage.At(kTextRight, 0).x) break;
      x = Chip(frame, {x, voice.min.y}, 18 * s, label, kChipLight, kit::kInk, true).max.x + 6 * s;
    }
  } else {
    Chip(frame, {x, voice.min.y}, 18 * s, "TEXT CHAT OFF", kChipLight, kGrey, true);
  }
  if (!comms::Connected()) {
    // The warning sits under the chips and adds 28 units, which pushes the sections below it down.
    sheet.y += 24;
    sheet.Caption("THE SERVER'S CHAT RELAY HAS NOT ANSWERED YET", 8.75f, 1.5f, kRed);
    sheet.y += 4;
  }
  sheet.y += 28;
}

void RecentChat(Sheet& sheet) {
  Frame& frame = sheet.frame;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = sheet.s(), size = 12 * s;
  // At most four lines of 15 units each, so the chat cannot push the hosted section down by more
  // than 60.
  const std::vector<comms::ChatLine> lines = comms::RecentChat(kChatLines);
  if (lines.empty()) {
    sheet.Caption("NO CHAT YET THIS MATCH", 9.5f, 1.5f, kGrey);
    sheet.y += 18;
  }
  for (const comms::ChatLine& line : lines) {
    std::string sender;
    ImU32 colour = kit::kInk;
    // A notice has no sender, so its text starts at the left edge and has the whole width.
    if (!line.notice) {
      if (line.channel == comms::Channel::kTeam) {
        sender = "[Team] ";
        colour = kTeamSender;
      } else if (line.channel == comms::Channel::kSquad) {
        sender = "[Squad] ";
        colour = kSquadSender;
      }
      // The tag and the name take at most half of the row, so that the text always shows.
      const float room = kTextWidth * s / 2 - kit::TextWidth(fonts.bold, size, sender) -
                         kit::TextWidth(fonts.bold, size, ": ");
      // The colon is added after the cut, and its width was taken off the room beforehand, so a
      // long name cannot swallow it.
      sender += kit::CutToWidth(fonts.bold, size, line.from, room) + ": ";
    }
    const ImVec2 at = sheet.At(kTextLeft);
    const float sender_width = kit::TextWidth(fonts.bold, size, sender);
    // Each line keeps to its own row, however long.
    frame.draw->PushClipRect(at, at + ImVec2(kTextWidth * s, 15 * s), true);
    kit::Text(frame.draw, fonts.bold, size, at, colour, sender);
    kit::Wrapped(frame.draw, fonts.plain, size, at + ImVec2(sender_width, 0), kit::kInk, line.text,
                 kTextWidth * s - sender_width);
    frame.draw->PopClipRect();
    sheet.y += 15;
  }
}

// The state is text with three cases: false, true, and anything else for not known, which gives
// the general advice about the port.
std::string ReachSentence(const PrivateMatchStatus& status) {
  std::string sentence =
      status.reachable == "false"
          ? fmt::format(
                "Friends outside your home cannot reach it yet: open UDP {} on your router.",
                status.port)
      : status.reachable == "true"
          ? "Friends outside your home can reach it."
          : fmt::format("Friends on the internet need UDP {} open on your router.", status.port);
  return sentence + " They join with Direct connect in the server browser.";
}

void CopyPrivateAddress(GameMenu& menu, PrivateMatchState& match, double now) {
  // With no address yet, the clipboard and the copied time stay as they were, so the sheet does
  // not claim a copy.
  if (match.status.address.empty()) return;
  // A match set up for the LAN hands out this PC's LAN address. If none is found, the match's own
  // address is used.
  const std::string lan = match.choices.lan ? LanAddress() : std::string();
  ImGui::SetClipboardText((lan.empty() ? match.status.address : lan).c_str());
  match.address_copied_at = now;
  QOR_LOG_INFO("VN private match: the address copied for friends");
}

void Hosted(Sheet& sheet) {
  Frame& frame = sheet.frame;
  PrivateMatchState& match = frame.menu.State<PrivateMatchState>();
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = sheet.s();
  const PrivateMatchStatus& status = match.status;
  sheet.y += 4;
  sheet.Section(fmt::format("HOSTED ON THIS PC · {} {}", status.players,
                            status.players == 1 ? "PLAYER" : "PLAYERS"));
  // Wrapped gives pixels and y counts stage units, hence the division: at scale 2, a text 60
  // pixels high moves y by 30 + 8 = 38.
  sheet.y += kit::Wrapped(frame.draw, fonts.plain, 12 * s, sheet.At(kTextLeft), kit::kInk,
                          ReachSentence(status), kTextWidth * s) /
                 s +
             8;
  sheet.y += 10;
  const ImVec2 at = sheet.At(kTextLeft) + ImVec2(0, 10 * s);
  const float glyph = kit::Glyph(frame.draw, PromptStyle(frame.menu), Button::Y, "R", at, 20 * s);
  // Copied at second 10, the confirmation shows until second 13.
  const bool copied = frame.now - match.address_copied_at < kCopiedSeconds;
  kit::Spaced(frame.draw, fonts.bold, 10.25f * s, at + ImVec2(glyph + 8 * s, -6 * s),
              copied ? kit::kGreen : kit::kInk,
              copied ? "ADDRESS COPIED: SEND IT TO YOUR FRIENDS" : "COPY THE ADDRESS FOR FRIENDS",
              1.2f * s);
  // Read after the line is drawn, so the confirmation appears from the next frame on.
  if (frame.input.y) CopyPrivateAddress(frame.menu, match, frame.now);
}

// Shared by the drawn caption and by FieldReportCaption, which keeps the two alike.
constexpr std::string_view kCaptionHead = "FIELD REPORT · ";
constexpr float kCaptionSize = 10, kCaptionSpacing = 2;

// The caption's name, and what follows it.
struct CaptionParts {
  // Kept apart from the tail so that the name alone can be cut to fit.
  std::string name;
  std::string tail;
};

CaptionParts CaptionPartsOf(std::string_view joined_name, const std::optional<ServerInfo>& server,
                            int own_tick) {
  // This only views one of the arguments; ShortName makes the copy that is returned.
  const std::string_view name = server                 ? std::string_view(server->name)
                                : !joined_name.empty() ? joined_name
                                                       : "This server";
  CaptionParts parts{ShortName(name),
                     fmt::format(" · {}HZ", server ? ShownTick(server->tick) : own_tick)};
  // Without a server entry the kind is not known, so the caption ends at the rate.
  if (server) parts.tail += server->official ? " · OFFICIAL" : " · COMMUNITY";
  return parts;
}

// A name of wide letters gives way to keep the caption within the sheet's text column; the rate
// and the kind stay whole.
void FittedCaption(Sheet& sheet, const CaptionParts& parts) {
  ImFont* font = kit::GetFonts()->caption;
  const float s = sheet.s(), size = kCaptionSize * s, spacing = kCaptionSpacing * s;
  // The head and the tail are measured as one string, and what they leave of the 392 units is the
  // room for the name.
  std::string fixed(kCaptionHead);
  fixed += parts.tail;
  // The name meets each of its neighbours with a letter's spacing.
  const float room = kTextWidth * s - kit::SpacedWidth(font, size, fixed, spacing) - 2 * spacing;
  const std::string name = kit::SpacedCutToWidth(font, size, parts.name, room, spacing);
  sheet.Caption(std::string(kCaptionHead).append(name).append(parts.tail), kCaptionSize,
                kCaptionSpacing, kGrey);
}

}  // namespace

// The caption as plain text: the name keeps its limit of 30 bytes but is not cut to the sheet's
// width.
std::string FieldReportCaption(std::string_view joined_name,
                               const std::optional<ServerInfo>& server, int own_tick) {
  const CaptionParts parts = CaptionPartsOf(joined_name, server, own_tick);
  return std::string(kCaptionHead).append(parts.name).append(parts.tail);
}

void FieldReport(Frame& frame, const std::optional<ServerInfo>& server, std::string_view map_name,
                 int minutes) {
  GameMenu& menu = frame.menu;
  const float s = frame.stage.scale;
  // The paper reaches 20 units past the text column on both sides, and the first row starts 18
  // below its top. The height is fixed, so longer sections do not make it grow.
  kit::PaperArt(frame.draw, frame.stage.Box(800, 93, 1232, 503));
  Sheet sheet{frame};
  FittedCaption(sheet, CaptionPartsOf(menu.join.name, server, TickRate()));
  sheet.y += 22;
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 24 * s, sheet.At(kTextLeft), kit::kInk,
                qor::ToUpper(map_name));
  sheet.y += 32;
  // Without a server entry the count is left out and the row starts with the minutes.
  std::string players =
      server ? fmt::format("{} / {} PLAYERS · ", server->players, server->max_players) : "";
  sheet.Caption(players + fmt::format("{} MIN IN THE FIELD", minutes), 9.5f, 1.5f, kGrey);
  sheet.y += 22;
  Squad(sheet);
  Comms(sheet);
  RecentChat(sheet);
  const PrivateMatchState& match = menu.State<PrivateMatchState>();
  // Both flags are needed: hosting alone does not show the section.
  if (match.hosting && match.own_match) Hosted(sheet);
}

}  // namespace varnok::menu
