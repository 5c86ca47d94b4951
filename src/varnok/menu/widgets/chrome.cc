#include "varnok/menu/widgets/chrome.h"

#include <fmt/format.h>

#include <algorithm>

#include "qor/base/text.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {
namespace {

constexpr float kRightEdge = 1232;
constexpr int kFirstOfficerRank = 14;

StatusLine ServersStatus(const ServerList& list) {
  if (list.list_requests() == 0) return {"CONNECTING TO THE SERVERS"};
  if (!list.reachable()) return {"SERVERS NOT REACHABLE", /*online=*/false};
  const int players = list.players_online();
  const size_t servers = list.servers()->size();
  return {fmt::format("{} {} ONLINE · {} {}", players, players == 1 ? "PLAYER" : "PLAYERS", servers,
                      servers == 1 ? "SERVER" : "SERVERS")};
}

void BrandMark(Frame& frame) {
  const Stage& stage = frame.stage;
  // The kit sets the game's logo 8 units further in than its own lettering.
  const bool has_logo = kit::ArtSize("logo").x > 0;
  kit::Brand(frame.draw, stage.At(has_logo ? 40 : 48, 28), stage.scale);
}

void RankPicture(Frame& frame, ImVec2 centre, int rank) {
  const std::string name = fmt::format("rank_{:02}", rank);
  const float height = 30 * frame.stage.scale;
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
  const std::string rank_line = fmt::format("RANK {} · {}", rank, qor::ToUpper(kRanks[rank - 1]));

  const float text_width = std::max(kit::TextWidth(fonts.bold, 14 * s, name),
                                    kit::SpacedWidth(fonts.caption, 10 * s, rank_line, spacing));
  const float edit_width = kit::SpacedWidth(fonts.bold, 10.25f * s, kEdit, spacing);
  Rect card = stage.Box(kRightEdge - 80, 22, kRightEdge, 70);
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

// A line in the caption font that ends at `end`. Gives where it begins.
ImVec2 CaptionEndingAt(Frame& frame, ImVec2 end, float size, ImU32 colour, std::string_view text) {
  ImFont* font = kit::GetFonts()->caption;
  const float s = frame.stage.scale;
  const ImVec2 start = end - ImVec2(kit::SpacedWidth(font, size * s, text, 2 * s), 0);
  kit::Spaced(frame.draw, font, size * s, start, colour, text, 2 * s);
  return start;
}

}  // namespace

StatusLine OnlineStatus(const GameMenu& menu) {
  StatusLine status = ServersStatus(menu.server_list);
  if (!menu.own_backend.host.empty()) {
    status.text = fmt::format("BACKEND {} · {}", qor::ToUpper(menu.own_backend.host), status.text);
  }
  return status;
}

bool MenuChrome(Frame& frame, const StatusLine& status, bool brand) {
  const Stage& stage = frame.stage;
  if (brand) BrandMark(frame);
  const ImVec2 start =
      CaptionEndingAt(frame, stage.At(kRightEdge, 79), 11.25f, kit::kSand, status.text);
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
  const int last = std::min(officer ? (rank - 12) / 3 : (rank - 1) / 4, 2);
  for (int i = 0; i <= last; ++i) {
    if (officer) {
      draw->AddCircleFilled(at(10 * i - 5 * last, -2), 3.5f * s, kit::kGold);
    } else {
      const float y = 7 * i - 10;
      const ImVec2 chevron[] = {at(-11, y), at(0, y + 6), at(11, y)};
      draw->AddPolyline(chevron, std::size(chevron), kit::kGold, ImDrawFlags_None, 3 * s);
    }
  }
}

void MenuFoot(Frame& frame) {
  const Stage& stage = frame.stage;
  CaptionEndingAt(frame, stage.At(932, 676), 10, kit::kKhaki, qor::ToUpper(UpdateNote(frame.menu)));
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, stage.At(1122, 664), stage.scale, /*degrees=*/-4, /*size_factor=*/0.92f,
               /*filled=*/false);
  }
}

}  // namespace varnok::menu
