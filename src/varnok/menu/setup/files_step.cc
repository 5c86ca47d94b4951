// Step 1 of the setup: the player points at the game's package or an unpacked folder, and a package
// is unpacked into the game folder on a thread of its own.
#include "varnok/menu/setup/files_step.h"

#include <thread>

#include "qor/base/environment.h"
#include "qor/logging/log.h"
#include "varnok/files/install/game_install.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/file_browser.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/setup/setup_state.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;
using kit::Button;

// The views point at string literals, which live as long as the program, so nothing has to own the
// text.
struct CardText {
  std::string_view title;
  std::string_view text;
};

// Card reads this by its index, so the order has to match kPackageCard and kFolderCard; swapped
// rows would put the package's words beside the folder icon.
constexpr CardText kCards[] = {
    {"Your game package",
     "The single file in 4E2B7D30\\000D0000, from your console's drive or a backup you made"},
    {"An unpacked game folder", "A folder holding default.xex"},
};

// ImGui's default packing puts alpha in the top byte, then blue, green and red: this is red dc,
// green d3, blue b8, fully opaque. kTrack has alpha 26, about 15 percent, so the fill shows
// through it.
constexpr ImU32 kStatusFill = 0xffb8d3dc;
constexpr ImU32 kTrack = 0x261b2422;
constexpr ImU32 kFolderLines = 0xff2a4a3d;

struct InstallCounts {
  double fraction = 0;
  uint64_t done_mb = 0;
  uint64_t total_mb = 0;
};

// The total counts as at least 1, so a job that does not know its size yet gives 0 and not a
// division by zero. The fraction stops at 1 should more be done than the total says. The shift by
// 20 divides by 1048576 and rounds down: 3000000 bytes show as 2 MB.
InstallCounts CountsOf(const install::Progress& job) {
  const uint64_t done = job.done_bytes, total = std::max<uint64_t>(job.total_bytes, 1);
  return {std::min(1.0, static_cast<double>(done) / static_cast<double>(total)), done >> 20,
          total >> 20};
}

// True when the step has ended.
bool PollInstall(GameMenu& menu, FilesStep& files) {
  if (!files.install_job || !files.install_job->finished) return false;
  // Emptying the slot ends the busy state, so the cards take input again and another install can
  // start. The local pointer keeps the job, with its mutex and message, alive until this function
  // returns.
  const std::shared_ptr<install::Progress> job = std::exchange(files.install_job, nullptr);
  if (!job->failed) {
    // The same folder that StartInstall gave the thread to unpack into.
    FinishSetup(menu, menu.launcher.setup_game_folder);
    return true;
  }
  // Declared after the job, the lock is released before the job can be destroyed along with its
  // mutex.
  std::lock_guard lock(job->mutex);
  files.files_message = job->message;
  return false;
}

std::vector<Cue> CuesOf(const FileBrowser& browser, bool busy) {
  if (busy) return {};
  if (browser.browse_open) {
    return {{Button::A, "Open"},
            {Button::X, "Use this folder"},
            {Button::RB, "Places"},
            {Button::B, "Back"}};
  }
  // These have to agree with what Choose does for each button.
  return {{Button::A, "Choose game files"},
          {Button::X, "Choose a folder"},
          {Button::Y, "Where do I find them?"},
          {Button::B, "Quit"}};
}

// A box seen from a corner: the quad is the top face, and three uprights of 20 units join it to
// the two lower edges. Offsets are from the centre and grow with the scale.
void PackageIcon(ImDrawList* draw, const Rect& area, float s, ImU32 colour) {
  const ImVec2 c = area.centre();
  const float t = 2.5f * s;
  draw->AddQuad(c + ImVec2(-18 * s, -8 * s), c + ImVec2(0, -17 * s), c + ImVec2(18 * s, -8 * s),
                c + ImVec2(0, 1 * s), colour, t);
  draw->AddLine(c + ImVec2(-18 * s, -8 * s), c + ImVec2(-18 * s, 12 * s), colour, t);
  draw->AddLine(c + ImVec2(18 * s, -8 * s), c + ImVec2(18 * s, 12 * s), colour, t);
  draw->AddLine(c + ImVec2(0, 1 * s), c + ImVec2(0, 21 * s), colour, t);
  draw->AddLine(c + ImVec2(-18 * s, 12 * s), c + ImVec2(0, 21 * s), colour, t);
  draw->AddLine(c + ImVec2(18 * s, 12 * s), c + ImVec2(0, 21 * s), colour, t);
}

void FolderIcon(ImDrawList* draw, const Rect& area, float s, ImU32 colour) {
  const ImVec2 c = area.centre();
  draw->PathLineTo(c + ImVec2(-20 * s, -14 * s));
  draw->PathLineTo(c + ImVec2(-6 * s, -14 * s));
  draw->PathLineTo(c + ImVec2(-2 * s, -9 * s));
  draw->PathLineTo(c + ImVec2(20 * s, -9 * s));
  draw->PathLineTo(c + ImVec2(20 * s, 15 * s));
  draw->PathLineTo(c + ImVec2(-20 * s, 15 * s));
  // The closed flag draws the left side, from the last point back to the first. The stroke also
  // empties the path, ready for the next shape.
  draw->PathStroke(colour, ImDrawFlags_Closed, 2.5f * s);
}

// Gives whether it was clicked.
bool Card(Frame& frame, int index, float top, bool selected) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  // Cards are 435 wide with a gap of 22: the first spans 194 to 629, the second 651 to 1086, where
  // the status box ends too.
  const float left = 194 + 457.0f * index;
  const Rect card = stage.Box(left, top, left + 435, top + 104);
  ImU32 text = kit::kInk;
  if (selected) {
    // The shadow goes first, as later shapes cover earlier ones; only its lowest 5 units stay in
    // sight.
    kit::Fill(frame.draw, card.Moved({0, 5 * s}), kit::kGreenShadow);
    kit::Fill(frame.draw, card, kit::kGreen);
    text = kit::kWhite;
  } else {
    kit::Fill(frame.draw, card, kit::kPaperDark);
    kit::Outline(frame.draw, card, kit::kPaperEdge, 2 * s);
  }
  const Rect icon = Rect::Sized(card.min, {72 * s, card.height()});
  if (index == kPackageCard) {
    PackageIcon(frame.draw, icon, s, text);
  } else {
    FolderIcon(frame.draw, icon, s, selected ? text : kFolderLines);
  }
  kit::Text(frame.draw, fonts.bold, 24 * s, card.min + stage.By(72, 12), text, kCards[index].title);
  kit::Wrapped(frame.draw, fonts.caption, 15 * s, card.min + stage.By(72, 50), text,
               kCards[index].text, 345 * s);
  // The browser lies over the cards while it is open, and an install takes no input at all.
  if (frame.menu.State<FileBrowser>().browse_open) return false;
  // The click test below is not given the frame, so the empty input that FilesPage sets while busy
  // does not hold it back.
  if (frame.menu.State<FilesStep>().install_job) return false;
  // Hovering moves the choice, so that A opens the card under the pointer. This card is already
  // drawn and shows the change from the next frame.
  if (frame.PointsAt(card)) frame.menu.State<FilesStep>().files_choice = index;
  return card.Clicked();
}

struct StatusText {
  std::string text;
  ImU32 colour = kit::kInkBody;
};

// The first case that applies wins: a running install, then an error, then the help, then the
// greeting. An error therefore hides the help until a usable pick clears it.
StatusText StatusOf(const FilesStep& files) {
  if (files.install_job) {
    const InstallCounts counts = CountsOf(*files.install_job);
    // The cast drops the fraction, so 99.9 percent shows as 99, and 100 appears only once all
    // bytes are counted.
    return {fmt::format("Package found. Title 4E2B7D30. Installing: {}%, {} of {} MB.",
                        static_cast<int>(100 * counts.fraction), counts.done_mb, counts.total_mb)};
  }
  if (!files.files_message.empty()) return {files.files_message, kit::kInkRed};
  if (files.files_help) {
    return {
        "On your Xbox 360 the game is a single file in "
        "Content\\0000000000000000\\4E2B7D30\\000D0000. Copy it to a USB drive formatted on the "
        "console (a tool such as Velocity or Horizon reads it), or use a backup of your own disc's "
        "content. An unpacked folder with default.xex works too."};
  }
  return {"Choose your game package or folder. Nothing is copied until the files check out."};
}

void StatusBox(Frame& frame, const FilesStep& files, float top) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  ImFont* font = kit::GetFonts()->caption;
  const StatusText status = StatusOf(files);
  // The font measures in pixels; dividing by the scale gives stage units, which the boxes below
  // are laid out in.
  const float height = kit::WrappedHeight(font, 16 * s, status.text, 856 * s) / s;
  // The 48 is 14 above the text, 10 between text and bar, 10 for the bar and 14 beneath it.
  kit::Fill(frame.draw, stage.Box(194, top, 1086, top + height + 48), kStatusFill);
  kit::Wrapped(frame.draw, font, 16 * s, stage.At(212, top + 14), status.colour, status.text,
               856 * s);
  const float bar = top + 14 + height + 10;
  kit::Fill(frame.draw, stage.Box(212, bar, 1068, bar + 10), kTrack);
  const double fraction = files.install_job ? CountsOf(*files.install_job).fraction : 0;
  if (fraction > 0) {
    // The track is 856 wide, so half done fills it from 212 to 640.
    kit::Fill(frame.draw, stage.Box(212, bar, 212 + static_cast<float>(856 * fraction), bar + 10),
              kit::kGreen);
  }
}

// Gives the card that was clicked.
std::optional<int> CardSheet(Frame& frame, FilesStep& files) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect sheet = stage.Box(150, 86, 1130, 520);
  const kit::Turn lean(frame.draw, sheet.centre(), -0.4f);
  kit::Paper(frame.draw, sheet, s, /*uneven_edge=*/true);
  kit::Spaced(frame.draw, fonts.caption, 15 * s, stage.At(194, 120), kit::kInkSoft,
              "FIRST TIME SETUP · STEP 1 OF 9", 2 * s);
  kit::Heading(frame.draw, 58 * s, stage.At(194, 144), kit::kInk, "BRING YOUR OWN COPY", 2 * s,
               892 * s);
  const float intro = kit::Wrapped(
      frame.draw, fonts.plain, 19 * s, stage.At(194, 212), kit::kInkBody,
      "Varnok Ostrel runs on the game files from your own Xbox 360 copy. Point us to them once and "
      "we set everything up. Nothing of the game is downloaded or shared.",
      820 * s);
  // The cards follow the height of the wrapped text: an intro 50 units high puts them at 284 and
  // the status box at 412, which is 24 below their lower edge.
  const float top = 212 + intro / s + 22;
  std::optional<int> clicked;
  for (int i : {kPackageCard, kFolderCard}) {
    if (Card(frame, i, top, i == files.files_choice)) clicked = i;
  }
  StatusBox(frame, files, top + 128);
  return clicked;
}

void BrowseOpen(Frame& frame, int card) {
  GameMenu& menu = frame.menu;
  menu.State<FilesStep>().files_choice = card;
  FileBrowser& browser = menu.State<FileBrowser>();
  browser.browse_open = true;
  const std::optional<std::string> home = qor::GetNonEmptyEnv("HOME");
  BrowseStart(browser, menu.settings.Get("setup_browse_dir"),
              home ? std::optional<fs::path>(*home) : std::nullopt);
  // FilesPage empties the input until this time, so the press that opened the browser does not
  // also act inside it.
  menu.State<SetupInputGate>().input_after = frame.now + 0.25;
  // The folder is set only by a listing that worked, so an empty one means that none has so far.
  if (browser.browse_folder.empty()) {
    QOR_LOG_INFO("VN setup: our file browser opened, but can list no folder");
  } else {
    QOR_LOG_INFO("VN setup: our file browser opened at {}", browser.browse_folder.string());
  }
}

// Only for when no install runs, which FilesPage ensures by returning early while busy. The
// detached thread is never joined: it owns copies of both paths and a share of the job, and
// PollInstall learns of its end through that job alone.
void StartInstall(GameMenu& menu, FilesStep& files, const install::Source& source) {
  const fs::path& game_folder = menu.launcher.setup_game_folder;
  QOR_LOG_INFO("VN setup: installing {} ({}) into {}", source.path.filename().string(), source.name,
               game_folder.string());
  files.install_job = std::make_shared<install::Progress>();
  std::thread([job = files.install_job, package = source.path, game_folder] {
    install::Extract(package, game_folder, *job);
  }).detach();
}

// An unusable pick only leaves its message. An unpacked folder ends the step here, while a package
// ends it later, from PollInstall, once the thread is done.
void CheckPick(GameMenu& menu, const fs::path& picked) {
  FilesStep& files = menu.State<FilesStep>();
  const install::Source source = install::Inspect(picked);
  if (!source.usable) {
    files.files_message = source.message;
    return;
  }
  files.files_message.clear();
  if (!source.installed) return StartInstall(menu, files, source);
  const std::string folder = source.path.string();
  if (StorableSetting(folder)) {
    menu.settings.Store("game_dir", folder);
  } else {
    QOR_LOG_INFO("VN setup: the game folder's name holds a line break: used for this run only");
  }
  // The path is handed on directly, so this run uses the folder even when it was not stored.
  FinishSetup(menu, source.path);
}

void Choose(Frame& frame, FilesStep& files, std::optional<int> clicked) {
  const Input& input = frame.input;
  // Any direction swaps the two cards, which works only while their indices are 0 and 1.
  if (input.AnyDirection()) files.files_choice = 1 - files.files_choice;
  if (input.y) files.files_help = !files.files_help;
  if (input.b) {
    if (frame.menu.shell.quit) frame.menu.shell.quit();
    return;
  }
  // X beats A, and A beats a click, when they fall in the same frame. Whichever card is chosen,
  // the same browser opens.
  const std::optional<int> chosen = input.x   ? std::optional(int{kFolderCard})
                                    : input.a ? std::optional(files.files_choice)
                                              : clicked;
  if (chosen) BrowseOpen(frame, *chosen);
}

}  // namespace

void FilesPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  FilesStep& files = menu.State<FilesStep>();
  FileBrowser& browser = menu.State<FileBrowser>();
  const Stage& stage = frame.stage;
  menu.NotePage("files");
  // This comes before any drawing: a finished setup leaves nothing to draw, and a failed one shows
  // its message and takes input again in this same frame.
  if (PollInstall(menu, files)) return;
  const bool busy = files.install_job != nullptr;

  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), stage.scale);
  kit::StepBar(frame.draw, stage.At(1240, 34), stage.scale, 1, kSetupSteps);
  // This has to come before everything below that reads the input.
  if (frame.now < menu.State<SetupInputGate>().input_after || busy) frame.input = {};
  Prompts(frame, stage.At(150, 648), CuesOf(browser, busy), 18);
  const std::optional<int> clicked = CardSheet(frame, files);
  // Beneath the file browser's sheet, the lowest of the step's.
  if (kit::WatermarkOn()) FootStamp(frame, {1112, 665}, -6, 1, 636);
  // An open browser is not drawn during an install either, so no second pick can start another
  // one.
  if (busy) return;

  // Just one of the two gets the input. A browser opened by Choose is first drawn in the next
  // frame.
  if (!browser.browse_open) return Choose(frame, files, clicked);
  fs::path picked;
  if (BrowseDraw(frame, frame.input, picked)) CheckPick(menu, picked);
}

}  // namespace varnok::menu
