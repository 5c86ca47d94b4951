/*
 * Draws what frames a page: the mark, the name card and the status line at the top, the update
 * note and the stamp at the foot. MenuChrome takes a status line, either from OnlineStatus or from
 * its caller, and passes on whether the name card was clicked. OnlineStatus and MenuFoot keep
 * their finished text in the menu's state and compare its sources in each call, so unchanged text
 * is not made again. Lines that end at a fixed x are measured first and then drawn from the start
 * that this gives.
 */
#include "varnok/menu/widgets/chrome.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "qor/base/text.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {
namespace {

constexpr float kRightEdge = 1232;
// Second Lieutenant in kRanks, counted from 1.
constexpr int kFirstOfficerRank = 14;

// What the status line is made of. It is made again only when one of them changes.
struct StatusFacts {
  // Stays false while the list has counted no request; until then the line says that it is
  // connecting.
  bool listed = false;
  bool reachable = false;
  int players = 0;
  size_t servers = 0;
  std::string backend;
};

// The facts are empty until the first call. The line belongs to the facts beside it, so the two
// must be replaced together.
struct StatusCache {
  std::optional<StatusFacts> facts;
  StatusLine line;
};

// StillHold has to compare each field that is filled in here. A field added to one and not to the
// other would leave an old line standing or go unnoticed.
StatusFacts FactsOf(const GameMenu& menu) {
  const ServerList& list = menu.server_list;
  return {.listed = list.list_requests() > 0,
          .reachable = list.reachable(),
          .players = list.players_online(),
          .servers = list.servers()->size(),
          .backend = menu.own_backend.host};
}

// Compares in place, so that the backend's name is not copied every frame.
bool StillHold(const StatusFacts& facts, const GameMenu& menu) {
  const ServerList& list = menu.server_list;
  return facts.listed == (list.list_requests() > 0) && facts.reachable == list.reachable() &&
         facts.players == list.players_online() && facts.servers == list.servers()->size() &&
         facts.backend == menu.own_backend.host;
}

StatusLine StatusOf(const StatusFacts& facts) {
  StatusLine status;
  // Asked before reachability, so that the time before the first request does not read as a
  // failure. The line keeps its default of online there, and its dot is green.
  if (!facts.listed) {
    status.text = "CONNECTING TO THE SERVERS";
  } else if (!facts.reachable) {
    status = {"SERVERS NOT REACHABLE", /*online=*/false};
  } else {
    status.text = fmt::format("{} {} ONLINE · {} {}", facts.players,
                              facts.players == 1 ? "PLAYER" : "PLAYERS", facts.servers,
                              facts.servers == 1 ? "SERVER" : "SERVERS");
  }
  // Goes in front of whichever line was chosen above: a host "alpha" gives "BACKEND ALPHA ·
  // SERVERS NOT REACHABLE".
  if (!facts.backend.empty()) {
    status.text = fmt::format("BACKEND {} · {}", qor::ToUpper(facts.backend), status.text);
  }
  return status;
}

// The update note, and in capitals as the foot shows it.
struct FootNote {
  std::string note;
  std::string shown;
};

// "RANK 5 · SERGEANT", made once for each rank.
std::string_view RankLine(int rank) {
  static const auto lines = [] {
    std::array<std::string, kRanks.size()> made;
    for (size_t i = 0; i < made.size(); ++i) {
      made[i] = fmt::format("RANK {} · {}", i + 1, qor::ToUpper(kRanks[i]));
    }
    return made;
  }();
  // A rank of 0 gets the first line and one of 30 the last, so the index stays inside the array.
  return lines[std::clamp<size_t>(rank, 1, lines.size()) - 1];
}

void BrandMark(Frame& frame) {
  const Stage& stage = frame.stage;
  // The kit sets the game's logo 8 units further in than its own lettering.
  const bool has_logo = kit::ArtSize("logo").x > 0;
  kit::Brand(frame.draw, stage.At(has_logo ? 40 : 48, 28), stage.scale);
}

void RankPicture(Frame& frame, ImVec2 centre, int rank) {
  // Two digits at least: rank 5 looks for "rank_05".
  const std::string name = fmt::format("rank_{:02}", rank);
  const float height = 30 * frame.stage.scale;
  // Only measures, since the picture's width is needed to centre it. No width means no picture,
  // and the badge is drawn instead.
  const float width = kit::ArtAt(frame.draw, name, centre, height, kit::kWhite, /*paint=*/false);
  if (width <= 0) return RankBadge(frame, centre, rank);
  kit::ArtAt(frame.draw, name, centre - ImVec2(width / 2, 0), height);
}

bool NameCard(Frame& frame) {
  constexpr std::string_view kEdit = "EDIT";
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale, spacing = 1.5f * s;
  const std::string_view name = frame.menu.settings.View("player_name", "Soldier");
  const int rank = Rank(frame.menu.settings);
  const std::string_view rank_line = RankLine(rank);

  // The wider of the two lines sets the card's width.
  const float text_width = std::max(kit::TextWidth(fonts.bold, 14 * s, name),
                                    kit::SpacedWidth(fonts.caption, 10 * s, rank_line, spacing));
  const float edit_width = kit::SpacedWidth(fonts.bold, 10.25f * s, kEdit, spacing);
  // The right edge is fixed and the card grows to the left. The 80 units are what does not depend
  // on the text: 52 up to the name, 4 from the longer line to the divider, 12 from there to EDIT
  // and 12 after it.
  Rect card = stage.Box(kRightEdge - 80, 22, kRightEdge, 70);
  // Both widths are in pixels already, so they come off after Box has applied the scale.
  card.min.x -= text_width + edit_width;
  const ImVec2 edit(card.max.x - edit_width, card.min.y);

  kit::PaperArt(draw, card);
  kit::Outline(draw, card, kit::kPaperEdge);
  RankPicture(frame, {card.min.x + 25 * s, card.centre().y}, rank);
  kit::Text(draw, fonts.bold, 14 * s, card.min + stage.By(52, 7), kit::kInk, name);
  kit::Spaced(draw, fonts.caption, 10 * s, card.min + stage.By(52, 29), kit::kInkFaint, rank_line,
              spacing);
  kit::Fill(draw, {edit + stage.By(-24, 10), edit + stage.By(-23, 38)}, 0xff9fbfc9);
  kit::Spaced(draw, fonts.bold, 10.25f * s, edit + stage.By(-12, 18),
              card.Hovered() ? kit::kStampRed : kit::kInkFaint, kEdit, spacing);
  return card.Clicked();
}

// A line in the caption font that ends at `end`, its letters `spread` apart as much as the usual.
// Gives where it begins.
ImVec2 CaptionEndingAt(Frame& frame, ImVec2 end, float size, ImU32 colour, std::string_view text,
                       float spread = 1) {
  ImFont* font = kit::GetFonts()->caption;
  // The spacing shrinks with `spread`. MenuFoot passes one factor for this and for the size, so a
  // smaller note keeps its proportions.
  const float s = frame.stage.scale, spacing = 2 * s * spread;
  const ImVec2 start = end - ImVec2(kit::SpacedWidth(font, size * s, text, spacing), 0);
  kit::Spaced(frame.draw, font, size * s, start, colour, text, spacing);
  return start;
}

}  // namespace

const StatusLine& OnlineStatus(GameMenu& menu) {
  StatusCache& cache = menu.State<StatusCache>();
  if (!cache.facts || !StillHold(*cache.facts, menu)) {
    cache.facts = FactsOf(menu);
    cache.line = StatusOf(*cache.facts);
  }
  return cache.line;
}

bool MenuChrome(Frame& frame, const StatusLine& status, bool brand) {
  const Stage& stage = frame.stage;
  if (brand) BrandMark(frame);
  const ImVec2 start =
      CaptionEndingAt(frame, stage.At(kRightEdge, 79), 11.25f, kit::kSand, status.text);
  // Placed from where the text begins, so the dot stays 11 units left of it however long the line
  // is.
  frame.draw->AddCircleFilled(start + stage.By(-11, 5), 3 * stage.scale,
                              status.online ? kit::kGreenBright : kit::kStampRed);
  return NameCard(frame);
}

bool MenuChrome(Frame& frame) {
  return MenuChrome(frame, OnlineStatus(frame.menu), /*brand=*/true);
}

void RankBadge(Frame& frame, ImVec2 centre, int rank) {
  ImDrawList* draw = frame.draw;
  const float s = frame.stage.scale;
  const auto at = [&](float x, float y) { return centre + frame.stage.By(x, y); };
  const ImVec2 shield[] = {at(-18, -18), at(18, -18), at(18, 4), at(0, 20), at(-18, 4)};
  draw->AddConvexPolyFilled(shield, std::size(shield), 0xff2a4a3d);
  draw->AddPolyline(shield, std::size(shield), kit::kGold, ImDrawFlags_Closed, 2 * s);

  const bool officer = rank >= kFirstOfficerRank;
  // The index of the last mark, so one more than this is drawn, three at most. Ranks 1 to 4 give
  // one chevron, 5 to 8 two, 9 to 13 three; for officers 14 gives one dot, 15 to 17 two, 18 and up
  // three.
  const int last = std::min(officer ? (rank - 12) / 3 : (rank - 1) / 4, 2);
  for (int i = 0; i <= last; ++i) {
    if (officer) {
      // Keeps the row centred: two dots stand at -5 and 5, three at -10, 0 and 10.
      draw->AddCircleFilled(at(10 * i - 5 * last, -2), 3.5f * s, kit::kGold);
    } else {
      const float y = 7 * i - 10;
      const ImVec2 chevron[] = {at(-11, y), at(0, y + 6), at(11, y)};
      draw->AddPolyline(chevron, std::size(chevron), kit::kGold, ImDrawFlags_None, 3 * s);
    }
  }
}

void FootStamp(Frame& frame, ImVec2 centre, float degrees, float size_factor,
               float content_bottom) {
  constexpr float kGap = 4, kStageBottom = 718;
  const Stage& stage = frame.stage;
  // Half the height of the turned box, from its centre to its highest corner.
  const auto reach = [&](float factor) {
    const ImVec2 size = kit::StampSize(stage.scale, factor);
    const float turn = std::abs(degrees) * std::numbers::pi_v<float> / 180;
    // The height of a turned box is h * cos + w * sin. One of 200 by 50 turned by 4 degrees is
    // about 63.8 tall, so half is 31.9. Dividing by the scale gives stage units, as the limits
    // below are.
    return (size.y * std::cos(turn) + size.x * std::sin(turn)) / 2 / stage.scale;
  };
  const float top = content_bottom + kGap, room = kStageBottom - top;
  float half = reach(size_factor);
  if (2 * half > room) {
    // Counts on the stamp growing in proportion to its factor. With content that ends at 654 the
    // room is 718 - 658 = 60; a half of 40 then takes the factor times 0.75 and becomes 30.
    // Content has to end above 714, or no room is left.
    size_factor *= room / (2 * half);
    half = room / 2;
  }
  // Once the stamp was shrunk both limits meet in the middle of the room, at 688 in that example,
  // and the wanted height no longer counts.
  const float y = std::clamp(centre.y, top + half, kStageBottom - half);
  kit::Stamp(frame.draw, stage.At(centre.x, y), stage.scale, degrees, size_factor,
             /*filled=*/false);
  frame.stamped = true;
}

void MenuFoot(Frame& frame, bool stamp, float content_bottom, float strip_end) {
  constexpr float kNoteEnd = 932, kGap = 12, kSize = 10;
  const Stage& stage = frame.stage;
  FootNote& foot = frame.menu.State<FootNote>();
  // Compared with the note as it came, not with the capitals, so ToUpper runs only after a change.
  if (const std::string_view note = UpdateNote(frame.menu); note != foot.note) {
    foot.note = note;
    foot.shown = qor::ToUpper(foot.note);
  }
  // The note shrinks into the room that a prompt strip along the foot leaves it.
  const float room = kNoteEnd - strip_end - kGap;
  const float width =
      kit::SpacedWidth(kit::GetFonts()->caption, kSize * stage.scale, foot.shown, 2 * stage.scale) /
      stage.scale;
  // A strip that ends at 700 leaves 932 - 700 - 12 = 220, so a note 275 wide is drawn at 0.8. A
  // `strip_end` of 0 means no strip and full size; a strip that ends past 920 leaves nothing, and
  // the factor is 0.
  const float factor = strip_end > 0 && width > room ? std::max(room, 0.f) / width : 1;
  // Moves a smaller note down by half of the height it lost, which keeps its middle level: at 0.8
  // it starts at 677 instead of 676.
  CaptionEndingAt(frame, stage.At(kNoteEnd, 676 + kSize * (1 - factor) / 2), kSize * factor,
                  kit::kKhaki, foot.shown, factor);
  if (stamp && kit::WatermarkOn()) FootStamp(frame, {1122, 664}, -4, 0.92f, content_bottom);
}

}  // namespace varnok::menu
