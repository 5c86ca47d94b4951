// Page 25: where to report a problem, and the log that helps most.
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// Where to tell us, or that this build names no place.
std::string_view Invitation() {
  // The same test decides in ReportPage whether A is offered and whether it opens anything, so the
  // words, the prompt and the button agree.
  if (HasCommunityLink()) {
    return "Found a bug, a crash or something that feels wrong? Tell us in the playtest's bug "
           "reports channel on our Discord. Say what you did, what you saw and what you expected.";
  }
  return "Found a bug, a crash or something that feels wrong? No community invitation is set in "
         "this build, so this page opens none. Say what you did, what you saw and what you "
         "expected.";
}

// The text flows downwards: each paragraph moves the pen by the height that Wrapped returns plus a
// gap, so a longer invitation pushes the log paragraph and the note down. The paper does not grow
// with it. It ends at 570, so longer texts have to be checked against that edge.
void Card(Frame& frame) {
  ImDrawList* draw = frame.draw;
  const Stage& stage = frame.stage;
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = stage.scale, width = 712 * s;
  const kit::Turn lean(draw, stage.At(640, 340), -0.4f);
  kit::Paper(draw, stage.Box(240, 110, 1040, 570), s, /*uneven_edge=*/true);
  kit::Tape(draw, stage.At(640, 114), 110 * s, 26 * s, 2);
  kit::Spaced(draw, fonts.caption, 15 * s, stage.At(284, 150), kit::kInkSoft,
              "EARLY PLAYTEST · FEEDBACK", 2 * s);
  kit::Heading(draw, 56 * s, stage.At(284, 174), kit::kInk, "REPORT AN ISSUE", 2 * s, width);
  ImVec2 pen = stage.At(284, 244);
  pen.y +=
      kit::Wrapped(draw, fonts.plain, 20 * s, pen, kit::kInkBody, Invitation(), width) + 18 * s;
  pen.y += kit::Wrapped(draw, fonts.plain, 20 * s, pen, kit::kInkBody,
                        "Your log helps us most: attach the file varnok.log from your user folder "
                        "(Show my log file opens it).",
                        width) +
           22 * s;
  const Rect note = Rect::Sized(pen, {width, 56 * s});
  kit::Fill(draw, note, 0xffb8d3dc);
  // The text starts 16 units inside the note and wraps at 680, which leaves the same 16 free on
  // the right of its 712.
  kit::Wrapped(draw, fonts.caption, 15 * s, note.min + stage.By(16, 10), kit::kInkSoft,
               "Soon this button opens the issue page on GitHub instead.", 680 * s);
}

}  // namespace

// Reads the flag at each call and does not look whether the file exists. The flag's path is used
// as it stands, while the fallback lies in the user directory.
std::filesystem::path LogFile(const GameMenu& menu) {
  // The shell's own flag; it names no file when the run writes none.
  const std::string shell_log = qor::cvar::GetFlagByName("log_file");
  return shell_log.empty() ? menu.UserDir() / "varnok.log" : std::filesystem::path(shell_log);
}

void ReportPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  menu.NotePage("report");
  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), stage.scale);
  // Built again in each frame, so the prompt for A is there only while a community link is set.
  std::vector<Cue> cues;
  if (HasCommunityLink()) cues.push_back({kit::Button::A, "Open our Discord"});
  cues.push_back({kit::Button::X, "Show my log file"});
  cues.push_back({kit::Button::B, "Back"});
  Prompts(frame, stage.At(240, 648), cues, 18);
  Card(frame);
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, stage.At(1112, 665), stage.scale, -6, 1, /*filled=*/false);
  }

  const Input& input = frame.input;
  // A can be pressed without its prompt being shown, so the link is tested again here.
  if (input.a && HasCommunityLink()) OpenUrl(Maker().community_link);
  if (input.x) {
    const std::filesystem::path log = LogFile(menu);
    QOR_LOG_INFO("VN launcher: showing {}", log.native());
    // native() is a std::string on POSIX systems; on Windows the standard library gives a wide
    // string here.
    OpenUrl(log.native());
  }
  // Changes the page for the next frame; this one has been drawn in full.
  if (input.b) menu.page = Page::kLauncherHome;
}

}  // namespace varnok::menu
