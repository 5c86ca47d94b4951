// Page 24: other projects of the maker, with the pictures that are cached.
#include "varnok/menu/home/projects.h"

#include <algorithm>

#include "varnok/app/info/folders.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/web/project_links.h"
#include "varnok/web/projects_art.h"

namespace varnok::menu {
namespace {

// Shows the maker's projects as a featured card, a grid and a strip at the foot, and opens the
// chosen one's repository page. One number, the row in ProjectsState, names the selection across
// the three parts. In a frame ProjectsPage first moves it by the directions, then draws the parts,
// which move it to whatever the pointer is on and report clicks. The choice is turned into an
// address by ProjectUrl at the end, after the prompts are drawn.
constexpr int kColumns = 7;
constexpr int kLastCard = static_cast<int>(kProjectCount) - 1;
// About 171.4 stage units a column, so that seven columns fill the stage from 40 to 1240.
constexpr float kPitch = 1200.0f / kColumns;
constexpr int kPictureLimit = 480;
constexpr ImU32 kSelectedEdge = 0xff4fb38f;

// Needs both the account and the repository: with either one empty there is no link, and the
// result is empty.
std::string LinkOf(const ProjectLink& link) {
  if (link.account.empty() || link.repository.empty()) return {};
  return projects::RepoLinks({std::string(link.account), std::string(link.repository)}).RepoUrl();
}

// False when no picture is cached.
bool CachedPicture(Frame& frame, const ProjectLink& link, const Rect& box) {
  if (link.repository.empty()) return false;
  return kit::DrawImageFile(frame.draw, projects::ArtFile(CacheDir(), link.repository), box,
                            kit::Fit::kCover, kPictureLimit);
}

void Placeholder(Frame& frame, const Rect& square) {
  const float s = frame.stage.scale;
  // Places a point in the units of the square, which is 104 wide (58 to 162 on the stage), so the
  // hills and the sun keep their places at any scale.
  const auto at = [&](float x, float y) { return square.min + ImVec2(x * s, y * s); };
  const ImVec2 hills[] = {at(0, 80),  at(22, 46),  at(40, 64),   at(62, 26),
                          at(84, 60), at(104, 40), at(104, 104), at(0, 104)};
  // The outline dips between the hilltops, so it needs the concave fill; the convex one would draw
  // it wrongly.
  frame.draw->AddConcavePolyFilled(hills, std::size(hills), 0xff151c14);
  frame.draw->AddCircleFilled(at(78, 24), 12 * s, 0xff6ab9d7, 24);
}

// True when it was chosen.
bool FeaturedCard(Frame& frame, int& row) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const FeaturedProject& featured = Maker().featured;
  const Rect card = stage.Box(40, 84, 1240, 216);
  const kit::Turn lean(draw, card.centre(), -0.3f);
  // Before the outline is drawn, so that it appears in the same frame in which the pointer
  // arrives.
  if (frame.PointsAt(card)) row = kProjectsFeatured;
  kit::Paper(draw, card, s, /*uneven_edge=*/false);
  if (row == kProjectsFeatured) kit::Outline(draw, card.Inset(-3 * s), kSelectedEdge, 4 * s);
  const Rect square = stage.Box(58, 98, 162, 202);
  kit::Fill(draw, square, 0xff2c3b2b);
  if (!CachedPicture(frame, featured.link, square)) Placeholder(frame, square);
  kit::Spaced(draw, fonts.caption, 13 * s, stage.At(182, 108), kit::kInkSoft, "FEATURED", 2 * s);
  kit::Text(draw, fonts.plain, 34 * s, stage.At(182, 124), kit::kInk, featured.title);
  kit::Text(draw, fonts.plain, 17 * s, stage.At(182, 172), 0xff313b3d, featured.description);
  // A frame of its own with blank input: an A found in it after Prompts came from this strip. It
  // then chooses the featured card whichever row is selected, while an A in the page's own input
  // opens the selected row.
  Frame own{frame.menu, draw, frame.io, frame.stage, {}, frame.now};
  const std::initializer_list<Cue> cues{{kit::Button::A, "VIEW ON GITHUB"}};
  // A key's chip is wider than a button's picture: the strip moves left until it ends inside.
  const float width = PromptsWidth(own, cues, 16);
  ImVec2 start = stage.At(1040, 128);
  // The strip has to end 18 units inside the card's edge at 1240, so it stays at 1040 as long as
  // it is no wider than 182 units.
  start.x = std::min(start.x, card.max.x - 18 * s - width);
  Prompts(own, start, cues, 16);
  return card.Clicked() || own.input.a;
}

void GridCard(Frame& frame, int index, bool selected) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const ProjectCard& project = Maker().projects[index];
  // Card 8 falls in column 1 of the second row: cx = 40 + 171.4 = 211.4 and cy = 408. Grid works
  // out the same corner for its hit box, so the two must change together.
  const float cx = 40 + kPitch * (index % kColumns), cy = index < kColumns ? 236 : 408;
  // Centres the picture of 160 units in its column, with about 5.7 free on either side.
  const float px = cx + (kPitch - 160) / 2, py = cy + 10;
  kit::Fill(draw, stage.Box(px + 2, py + 6, px + 162, py + 98), 0x5a000000);
  const Rect picture = stage.Box(px, py, px + 160, py + 90);
  kit::Fill(draw, picture, project.tile);
  if (!CachedPicture(frame, project.link, picture)) {
    const float width = kit::SpacedWidth(fonts.heading, 34 * s, project.monogram, 0);
    kit::Spaced(draw, fonts.heading, 34 * s,
                {picture.centre().x - width / 2, stage.At(0, py + 22).y}, kit::kCream,
                project.monogram, 0);
  }
  if (selected) kit::Outline(draw, picture.Inset(-4 * s), kSelectedEdge, 4 * s);
  const float wrap = (kPitch - 12) * s;
  // Short titles are centred by their own width. A title wider than the wrap width counts as
  // exactly that width, so its lines start 6 units inside the column.
  const float title_width = std::min(kit::TextWidth(fonts.plain, 14 * s, project.title), wrap);
  kit::Wrapped(draw, fonts.plain, 14 * s,
               {stage.At(cx + kPitch / 2, 0).x - title_width / 2, stage.At(0, py + 96).y},
               selected ? kit::kWhite : 0xffc8e2e9, project.title, wrap);
}

// Gives the card that was clicked, if any.
std::optional<int> Grid(Frame& frame, int& row) {
  const Stage& stage = frame.stage;
  std::optional<int> clicked;
  for (int i = 0; i <= kLastCard; ++i) {
    const float cx = 40 + kPitch * (i % kColumns), cy = i < kColumns ? 236 : 408;
    // The whole cell takes the pointer, title included. Cells in a row touch, and 12 units stay
    // free between the two rows.
    const Rect hit = stage.Box(cx, cy, cx + kPitch, cy + 160);
    if (frame.PointsAt(hit)) row = i;
    if (hit.Clicked()) clicked = i;
    GridCard(frame, i, i == row);
  }
  return clicked;
}

bool FootStrip(Frame& frame, int& row) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale;
  const FootProject& foot = Maker().foot;
  const Rect strip = stage.Box(40, 590, 1240, 656);
  if (frame.PointsAt(strip)) row = kProjectsFoot;
  kit::Fill(draw, strip, kit::kPlate);
  if (row == kProjectsFoot) kit::Outline(draw, strip, kSelectedEdge, 3 * s);
  kit::Fill(draw, stage.Box(56, 600, 102, 646), 0xff3a96c9);
  kit::Text(draw, fonts.bold, 17 * s, stage.At(62, 610), kit::kPlate, foot.monogram);
  kit::Text(draw, fonts.plain, 20 * s, stage.At(118, 596), kit::kChalk, foot.title);
  kit::Text(draw, fonts.plain, 14 * s, stage.At(118, 626), kit::kSand, foot.description);
  // Measured first, so that the text can end 16 units inside the strip's right edge.
  const float width = kit::TextWidth(fonts.plain, 17 * s, foot.link_text);
  kit::Text(draw, fonts.plain, 17 * s, {strip.max.x - 16 * s - width, stage.At(0, 610).y},
            0xff6ac4e8, foot.link_text);
  return strip.Clicked();
}

}  // namespace

// Down from card 3 gives 10, then the strip at 14; up from 14 gives 7, the first card of the
// second row, and up from any card of the first row gives the featured card. Left and right run
// through the grid as one line, so right from 6 goes on to 7, and they stop at its two ends.
int MoveProjectsRow(int row, const Input& input) {
  if (input.up) row = row >= kColumns ? row - kColumns : kProjectsFeatured;
  if (input.down) {
    if (row == kProjectsFeatured) {
      row = 0;
    } else {
      row = row < kColumns ? row + kColumns : kProjectsFoot;
    }
  }
  // Tested after the moves up and down, so a diagonal press that reaches the grid also moves
  // sideways: down and right from the featured card end on card 1.
  const bool on_grid = row >= 0 && row <= kLastCard;
  if (on_grid && input.left) row = std::max(row - 1, 0);
  if (on_grid && input.right) row = std::min(row + 1, kLastCard);
  // Also brings a stored row that lies out of range back to the nearest end.
  return std::clamp(row, kProjectsFeatured, kProjectsFoot);
}

std::string ProjectUrl(int row) {
  const MakerConfig& maker = Maker();
  if (row == kProjectsFeatured) return LinkOf(maker.featured.link);
  if (row == kProjectsFoot) return LinkOf(maker.foot.link);
  // Guards the index below: the featured card's -1 and the foot's number have been dealt with, and
  // other numbers outside the grid give an empty address.
  if (row < 0 || row > kLastCard) return {};
  return LinkOf(maker.projects[row].link);
}

void OpenProjects(GameMenu& menu) {
  // The row lives in the menu's state and would otherwise keep its last value, so opening the page
  // puts the selection on the first card.
  menu.State<ProjectsState>().row = 0;
  menu.page = Page::kProjects;
}

void ProjectsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  int& row = menu.State<ProjectsState>().row;
  menu.NotePage("projects");
  MenuBackdrop(frame);
  kit::Heading(frame.draw, 44 * stage.scale, stage.At(40, 22), kit::kCream,
               "MORE FROM ZARN STUDIOS", 2 * stage.scale);
  // The directions come first and the pointer second: a pointer resting on a card takes the
  // selection back in the same frame.
  row = MoveProjectsRow(row, frame.input);

  // The three calls below both draw and report, so each must run in every frame, whether or not
  // something has been chosen already.
  std::optional<int> chosen;
  if (FeaturedCard(frame, row)) chosen = kProjectsFeatured;
  if (const auto card = Grid(frame, row)) chosen = card;
  if (FootStrip(frame, row)) chosen = kProjectsFoot;
  Prompts(frame, stage.At(40, 666), {{kit::Button::A, "VIEW ON GITHUB"}, {kit::Button::B, "BACK"}},
          15);
  // Above the featured card and its outline, which it would touch 8 lower.
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, stage.At(1122, 40), stage.scale, -5, 0.8f, /*filled=*/false);
  }

  // An A press goes before a click in the same frame and opens the selected row.
  if (frame.input.a) chosen = row;
  if (chosen) OpenUrl(ProjectUrl(*chosen));
  if (frame.input.b) menu.page = Page::kLauncherHome;
}

}  // namespace varnok::menu
