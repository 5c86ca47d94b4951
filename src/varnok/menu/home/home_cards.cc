/*
 * Draws the home page's cards afresh in each frame and works out the figures they show.
 * DrawHomeCards paints the Quick Play card, the notice and the service record, then the two info
 * cards, and only reports the clicks, so the caller decides what follows from them. Positions are
 * given in stage units and turned into pixels through the frame's stage. Texts that change are
 * formatted into records kept in the menu's state, and the views handed to the drawing calls point
 * into those records, so a view must be used before its text is formatted again.
 */
#include "varnok/menu/home/home_cards.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "qor/base/text.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/server_choice.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// The minutes in the field at which each rank begins.
constexpr std::array<int, 23> kMinutes{0,    10,   25,   45,   70,   100,  140, 190,
                                       250,  320,  400,  500,  620,  760,  920, 1100,
                                       1300, 1550, 1850, 2200, 2600, 3100, 3700};
// Ranks count from 1, so rank r begins at kMinutes[r - 1] and kRanks is indexed the same way. A
// new rank needs an entry in both tables as well as a new value here.
constexpr int kTopRank = 23;
constexpr std::string_view kFallbackMap = "Wake Island";

// The Quick Play card's pick and texts. The pick is kept for as long as the list it came from, and
// the texts are formatted in each frame into the same room.
struct QuickPlayTexts {
  ServerList::Servers picked_from;
  int rate = 0;
  std::optional<ServerInfo> featured;
  std::string status;
  std::string map;
  std::string line;
};

// Picks again only when the list is not the one last picked from or the tick rate has changed, so
// a frame without news costs one comparison. The result points into texts.featured and holds until
// the next pick; it is null when no server was picked.
const ServerInfo* FeaturedServer(GameMenu& menu, QuickPlayTexts& texts) {
  ServerList::Servers servers = menu.server_list.servers();
  const int rate = TickRate();
  if (servers != texts.picked_from || rate != texts.rate) {
    texts.featured = QuickJoinPick(*servers, rate);
    // Moved only now, because the pick above still reads the list through it.
    texts.picked_from = std::move(servers);
    texts.rate = rate;
  }
  return texts.featured ? &*texts.featured : nullptr;
}

// An unreachable list outranks a missing pick, since a server kept from earlier says nothing about
// now. The fixed sentences leave `text` untouched; otherwise the result is a view into it, such as
// "OFFICIAL · 12 / 64 PLAYERS · 35 MS".
std::string_view StatusText(std::string& text, const ServerInfo* server, bool online) {
  if (!online) return "THE SERVER LIST IS NOT REACHABLE RIGHT NOW";
  if (!server) return "NO SERVER WITH ROOM RIGHT NOW";
  text.clear();
  const auto out = std::back_inserter(text);
  fmt::format_to(out, "{} · {} / {} PLAYERS", server->official ? "OFFICIAL" : "COMMUNITY",
                 server->players, server->max_players);
  // A negative ping is left out rather than shown; 0 still counts as a value.
  if (server->ping >= 0) fmt::format_to(out, " · {} MS", server->ping);
  return text;
}

// Without a next map the result is a view of the server's own name, not of `text`, so the server
// must outlive its use.
std::string_view ServerLine(std::string& text, const ServerInfo* server) {
  if (!server) return "Quick Play joins the busiest server with room.";
  if (server->next_map.empty()) return server->name;
  text.clear();
  fmt::format_to(std::back_inserter(text), "{} · next map {}", server->name, server->next_map);
  return text;
}

std::string_view Capitals(std::string& text, std::string_view from) {
  text.assign(from);
  for (char& c : text) c = qor::ToUpper(c);
  return text;
}

bool QuickPlayCard(Frame& frame, bool online) {
  GameMenu& menu = frame.menu;
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  QuickPlayTexts& texts = menu.State<QuickPlayTexts>();
  const ServerInfo* server = FeaturedServer(menu, texts);
  // With no server picked, the card still needs a map for its picture and its headline.
  const std::string_view map = server ? std::string_view(server->map) : kFallbackMap;

  const Rect card = stage.Box(427, 93, 1232, 380);
  draw->PushClipRect(card.min, card.max, true);
  MapPicture(frame, stage.Box(427, 93, 1232, 270), map);
  draw->PopClipRect();
  constexpr std::string_view kTag = "QUICK PLAY · THE BUSIEST SERVER WITH ROOM";
  // The plate is sized from the measured tag: the text starts 11 units right of the plate's edge
  // (458 against 447), and the 22 added to the width leave the same 11 on the other side.
  const float tag_width = kit::SpacedWidth(fonts.bold, 10.25f * s, kTag, s);
  kit::Fill(draw, Rect::Sized(stage.At(447, 113), {tag_width + 22 * s, 22 * s}), kit::kPlate);
  kit::Spaced(draw, fonts.bold, 10.25f * s, stage.At(458, 117), kit::kChalk, kTag, s);

  // Starts at y 270, where the picture's box ends, and carries the texts and the button, so it has
  // to be painted before them.
  kit::PaperArt(draw, stage.Box(427, 270, 1232, 380));
  kit::Spaced(draw, fonts.caption, 11.25f * s, stage.At(447, 284), kit::kInkFaint,
              StatusText(texts.status, server, online), 2 * s);
  kit::GameText(draw, kit::GameFont::HeadlineLarge, 32 * s, stage.At(447, 301), kit::kInk,
                Capitals(texts.map, map));
  kit::Text(draw, fonts.plain, 13.75f * s, stage.At(447, 344), kit::kInkSoft,
            ServerLine(texts.line, server));
  const bool pressed =
      GreenButton(frame, stage.Box(1042, 288, 1212, 328), kit::Button::A, "QUICK PLAY");
  // An old notice is not cleared here; it merely stops being drawn once it is 8 seconds old.
  if (!menu.notice.text.empty() && frame.now - menu.notice.at < 8) {
    kit::Text(draw, fonts.plain, 12.75f * s, stage.At(447, 362), kit::kInkRed, menu.notice.text);
  }
  return pressed;
}

// The notice's words, wrapped between `left` and 14 short of the strip's right edge: 12 below its
// top where they fit so, else centred on it and as small as they must be to fit its height.
void NoticeText(ImDrawList* draw, const Rect& strip, float left, float s) {
  constexpr std::string_view kText =
      "New: planes fly with the mouse. Left and right roll, back and forward pitch, A and D the "
      "rudder. Tell us how it feels.";
  constexpr float kSize = 13.25f, kSmallest = 9, kMargin = 4;
  ImFont* font = kit::GetFonts()->plain;
  const float width = strip.max.x - 14 * s - left;
  float size = kSize;
  float height = kit::WrappedHeight(font, size * s, kText, width);
  // The strip is 41 units high, so the text may take 33. From 13.25 down to 9 in steps of 0.25
  // there are at most 17 rounds, and at 9 the text is taken as it is, even if it is still too
  // high.
  while (size > kSmallest && height > strip.height() - 2 * kMargin * s) {
    size -= 0.25f;
    height = kit::WrappedHeight(font, size * s, kText, width);
  }
  float top = strip.min.y + 12 * s;
  // Under a top margin of 12 only 25 units remain. A text 30 high would end at 42, past the limit
  // of 37, so it is centred instead and starts at 20.5 - 15 = 5.5.
  if (top + height > strip.max.y - kMargin * s) top = strip.centre().y - height / 2;
  kit::Wrapped(draw, font, size * s, {left, top}, kit::kInk, kText, width);
}

void PlaytestNotice(Frame& frame) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const Rect strip = stage.Box(427, 396, 1232, 437);
  kit::PaperArt(draw, strip);
  kit::Fill(draw, {strip.min, {strip.min.x + 5 * s, strip.max.y}}, kit::kStampRed);
  const float picture = kit::ArtAt(draw, "corsair", {stage.At(443, 0).x, strip.centre().y}, 30 * s);
  constexpr std::string_view kTitle = "PLAYTEST NOTICE";
  // Each item starts after the measured width of the one before it, so a wider picture or title
  // moves the notice's words right and narrows their wrapping.
  const ImVec2 title(stage.At(443, 0).x + picture + 14 * s, strip.min.y + 16 * s);
  const float title_width = kit::SpacedWidth(fonts.caption, 10.5f * s, kTitle, 2 * s);
  kit::Spaced(draw, fonts.caption, 10.5f * s, title, kit::kStampRed, kTitle, 2 * s);
  NoticeText(draw, strip, title.x + title_width + 18 * s, s);
}

// Gives the rectangle that the badge covers.
Rect RankMark(Frame& frame, int rank) {
  const Stage& stage = frame.stage;
  const ImVec2 centre = stage.At(731, 501);
  const std::string name = fmt::format("rank_{:02}", rank);
  const float height = 64 * stage.scale;
  // Only measures: the picture is placed by its left edge, so its width must be known before it
  // can be centred. Rank 7 looks for "rank_07".
  const float width = kit::ArtAt(frame.draw, name, centre, height, kit::kWhite, /*paint=*/false);
  // No width means that there is no such picture to draw, and the badge is drawn from shapes
  // instead.
  if (width <= 0) {
    RankBadge(frame, centre, rank);
    // The drawn shield's extent.
    return {centre - stage.By(18, 18), centre + stage.By(18, 20)};
  }
  kit::ArtAt(frame.draw, name, centre - ImVec2(width / 2, 0), height);
  return {centre - ImVec2(width, height) / 2, centre + ImVec2(width, height) / 2};
}

// The service record's lines, formatted in each frame into the same room.
struct RecordTexts {
  std::string rank;
  std::string time;
  std::string next;
};

// The record's lines from x 558 down: a line wraps to end short of the badge while it starts
// beside it, and short of the card's edge below it, so that what follows moves down.
class RecordColumn {
 public:
  RecordColumn(const Stage& stage, const Rect& card, const Rect& badge)
      : s_(stage.scale), left_(stage.At(558, 0).x), card_(card), badge_(badge) {}

  // Gives the height of the wrapped text.
  float Line(ImDrawList* draw, float y, std::string_view text) const {
    return kit::Wrapped(draw, kit::GetFonts()->plain, 12.75f * s_, {left_, y}, kit::kInkSoft, text,
                        RightAt(y) - left_);
  }

 private:
  // Goes by the line's top alone, so every row of a wrapped line gets the same width. Beside the
  // drawn shield, which spans x 713 to 749 and ends at y 521, a line at 509 gets 703 - 558 = 145
  // units; one at 525 gets 765 - 558 = 207.
  float RightAt(float y) const {
    return y < badge_.max.y ? badge_.min.x - 10 * s_ : card_.max.x - 14 * s_;
  }

  float s_;
  float left_;
  Rect card_;
  Rect badge_;
};

void ServiceRecord(Frame& frame) {
  GameMenu& menu = frame.menu;
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const Rect card = stage.Box(427, 453, 779, 643);
  kit::PaperArt(draw, card);
  // The portrait is 176 units high around y 556 and so reaches 644, one past the card's edge at
  // 643; the clip cuts it there.
  draw->PushClipRect(card.min, card.max, true);
  kit::ArtAt(draw, "portrait_us_rifleman", stage.At(435, 556), 176 * s);
  draw->PopClipRect();

  // The clamp keeps the lookups in kRanks and kMinutes within their bounds whatever the settings
  // give.
  const int rank = std::clamp(Rank(menu.settings), 1, kTopRank);
  // RankMark paints the badge as well as measuring it, so it has to come after the card's paper
  // and before the first line is wrapped.
  const RecordColumn column(stage, card, RankMark(frame, rank));
  const double seconds = std::max(menu.settings.Number("match_seconds"), 0.0);
  // Cut down to whole minutes: 7290 seconds are 121 minutes, shown as "2 h 01 min".
  const auto minutes = static_cast<long long>(seconds / 60);
  kit::Spaced(draw, fonts.caption, 10 * s, stage.At(558, 471), kit::kInkFaint, "SERVICE RECORD",
              2 * s);
  kit::Text(draw, fonts.bold, 15 * s, stage.At(558, 485), kit::kInk,
            menu.settings.View("player_name", "Soldier"));
  RecordTexts& texts = menu.State<RecordTexts>();
  texts.rank.clear();
  fmt::format_to(std::back_inserter(texts.rank), "{} · rank {} · Rifleman", kRanks[rank - 1], rank);
  // Below a line of one row everything lies where it would without the wrapping.
  const float row = 16 * s;
  float y = stage.At(0, 509).y;
  y += std::max(column.Line(draw, y, texts.rank), row);
  texts.time.clear();
  fmt::format_to(std::back_inserter(texts.time), "{:.0f} score · {} h {:02d} min in the field",
                 StatsScore(menu.settings), minutes / 60, minutes % 60);
  y += std::max(column.Line(draw, y, texts.time), row);

  // Takes the uncut minutes, so the bar also moves within a minute.
  const RankStep step = RankProgress(rank, seconds / 60);
  const Rect bar = Rect::Sized({stage.At(558, 0).x, y + 8 * s}, stage.By(103, 6));
  kit::Fill(draw, bar, 0x1e1b2422);
  kit::Fill(draw, {bar.min, {bar.min.x + bar.width() * step.fraction, bar.max.y}}, kit::kGreen);
  std::string_view next = "THE TOP RANK";
  // Since ranks count from 1, kRanks[rank] is the next rank's name; at the top rank that index
  // would lie past the ranks in use.
  if (rank < kTopRank) {
    texts.next.clear();
    fmt::format_to(std::back_inserter(texts.next), "{} MIN TO ", step.minutes_left);
    for (const char c : kRanks[rank]) texts.next.push_back(qor::ToUpper(c));
    next = texts.next;
  }
  kit::Spaced(draw, fonts.caption, 8.75f * s, {bar.min.x, bar.max.y + 6 * s}, kit::kInkFaint, next,
              1.5f * s);
}

}  // namespace

// Rank r runs from kMinutes[r - 1] to kMinutes[r]. At rank 5 with 85 minutes that is 70 to 100, so
// the fraction is 15 / 30 = 0.5 and 15 minutes are left. The top rank has no end and gets the
// defaults, a full bar and 0; ranks below 1 count as 1.
RankStep RankProgress(int rank, double minutes) {
  if (rank >= kTopRank) return {};
  const int lo = kMinutes[std::max(rank, 1) - 1], hi = kMinutes[std::max(rank, 1)];
  const double span = std::max(hi - lo, 1);
  // Minutes outside the rank's span give an empty or a full bar. Adding 0.999 before the cut
  // rounds a started minute up: 15.5 left becomes 16, while 15 stays 15.
  return {static_cast<float>(std::clamp((minutes - lo) / span, 0.0, 1.0)),
          static_cast<int>(std::max(hi - minutes, 0.0) + 0.999)};
}

double StatsScore(const Settings& settings) {
  double score = 0;
  settings.ForEach("stat.", [&](std::string_view name, std::string_view value) {
    // The first comma divides the value: "12,340" adds 340, and a value without a comma adds
    // nothing.
    const size_t comma = value.find(',');
    if (!name.empty() && comma != value.npos) score += LeadingNumber(value.substr(comma + 1));
  });
  return score;
}

CardClicks DrawHomeCards(Frame& frame, bool online) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  CardClicks clicks;
  clicks.quick_play = QuickPlayCard(frame, online);
  PlaytestNotice(frame);
  ServiceRecord(frame);
  // Built at the first call and kept for the whole run, which also keeps the text alive for the
  // card that views it.
  static const std::string community_body =
      CommunityText("Playtest news, servers and bug reports: ", Maker().community_link);
  clicks.community = InfoCard(frame, stage.Box(795, 453, 1005, 643),
                              {.kind = Info::Kind::kCommunity,
                               .button = CommunityButton(),
                               .tag = "COMMUNITY",
                               .title = "Join our Discord",
                               .body = community_body});
  // Asked in each frame, so the card's words change as soon as the shortcut exists.
  const bool added = SteamAdded(menu);
  clicks.steam = InfoCard(
      frame, stage.Box(1021, 453, 1232, 643),
      {.kind = Info::Kind::kSteam,
       .button = kit::Button::Y,
       .tag = "SHORTCUT",
       .title = added ? "Added to Steam" : "Add to Steam",
       .body = added
                   ? "In your Steam library, with the game's artwork."
                   : "A shortcut with the game's artwork and controller support in Big Picture."});
  return clicks;
}

}  // namespace varnok::menu
