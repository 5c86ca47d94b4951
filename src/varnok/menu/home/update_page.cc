// Page 27 and the update notes: the self-update's state as the player sees it.
#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

using update::State;

// Shows the self-update to the player and moves it on from one step to the next. UpdatePage looks
// at the shared update status in each frame: a ready download is installed, an installed one
// starts the program again, and a check or an install that came to nothing offers another try. The
// page's texts are worked out from a copy of the status, apart from the drawing. UpdateNote gives
// the same state in a few words, and CheckForUpdate stamps the time by which
// CheckForUpdateWhenStale judges the last check's age.
constexpr double kSixHours = 21600;
// A double, so that dividing byte counts by it keeps the fraction: 1572864 bytes are 1.5 before
// the wording rounds them.
constexpr double kMiB = 1048576;

// A copy of the update's status for one frame. The wording, the bar and the prompts take the same
// copy, so they cannot disagree when the background work moves on while the page is drawn.
struct UpdateView {
  State state;
  uint64_t downloaded;
  uint64_t total;
  std::string version;
  std::string message;
};

UpdateView ReadStatus() {
  const update::Status& status = update::Get();
  return {status.state, status.downloaded, status.total, status.version(), status.message()};
}

// The two states in which nothing is under way. They get the prompts for another try and for the
// way back, and no progress bar.
bool OffersBack(State state) { return state == State::Checked || state == State::Failed; }

UpdateWording CheckedWording(const UpdateView& view, std::string_view asked_for) {
  // The known messages are told apart by their exact text, and this one goes first because it is
  // an answer and not a failure.
  if (view.message == update::kUpToDate) {
    const std::string servers =
        asked_for.empty() ? "" : fmt::format(", and the servers ask for {}", asked_for);
    return {"NO NEWER VERSION YET",
            fmt::format("Version {} is the newest one out{}. Try again in a few minutes.",
                        VnVersion(), servers)};
  }
  if (view.message.empty()) return {"UPDATE NOT FOUND", "Could not check for updates."};
  // Without curl, or from a copy that is no AppImage, the connection is not what to look at.
  if (view.message == update::kNoCurl) return {"UPDATE NOT FOUND", view.message};
  if (view.message == update::kNotAppImage) return {"UPDATE NOT FOUND", view.message + "."};
  return {"UPDATE NOT FOUND", view.message + " Check your connection, then try again."};
}

// The switch has no default, so a compiler that warns about missing cases can point here when a
// state is added. The empty wording at the end is for a value outside the enum.
UpdateWording WordingOf(const UpdateView& view, std::string_view asked_for) {
  switch (view.state) {
    case State::Idle:
    case State::Checking:
      return {"LOOKING FOR THE UPDATE", "Asking for the newest version."};
    case State::Checked:
      return CheckedWording(view, asked_for);
    case State::Downloading:
      return {"DOWNLOADING " + view.version,
              view.total > 0 ? fmt::format("{:.0f} MB of {:.0f} MB. It installs by itself when it "
                                           "is here.",
                                           view.downloaded / kMiB, view.total / kMiB)
                             : "Downloading the new version."};
    case State::Ready:
    case State::Installing:
      return {"UPDATING TO " + view.version,
              "Installing the new version. The game starts again by itself in a moment."};
    case State::Installed:
      return {"UPDATING TO " + view.version, view.message};
    case State::Failed:
      return {"UPDATE NOT INSTALLED", view.message};
  }
  return {};
}

// A restart that did not start leaves the page with its way back.
void RelaunchOnce(GameMenu& menu) {
  UpdateChecks& checks = menu.State<UpdateChecks>();
  // UpdatePage calls this in each frame while the state is Installed. The exchange sets the flag
  // and gives its old value, so the first call goes on and later ones return here.
  if (std::exchange(checks.relaunch_asked, true)) return;
  QOR_LOG_INFO("VN launcher: update installed; starting again");
  if (!update::RelaunchSelf()) {
    // Makes UpdatePage offer Back; the state stays Installed, which has no way back otherwise.
    checks.relaunch_failed = true;
    return;
  }
  // Only after the new copy has been started, or the player would be left with no program running.
  // The callback may be unset.
  if (menu.shell.quit) menu.shell.quit();
}

void ProgressBar(Frame& frame, const UpdateView& view) {
  const Stage& stage = frame.stage;
  const Rect bar = stage.Box(284, 406, 996, 426);
  kit::Fill(frame.draw, bar, 0x261b2422);
  float from = 0, to = 0;
  // With a known size the bar fills from the left, held at its full width should more arrive than
  // was announced. Otherwise a piece slides through it.
  if (view.state == State::Downloading && view.total > 0) {
    to = std::min(static_cast<float>(view.downloaded) / view.total, 1.0f);
  } else {
    // `a` runs from 0 to 1.3 in about 1.67 seconds and starts again. At 0.5 the piece covers 0.2
    // to 0.5; past 1 its front stays at the end while its tail catches up, so it slides out of the
    // bar.
    const double a = 1.3 * (0.6 * frame.now - std::floor(0.6 * frame.now));
    from = static_cast<float>(std::max(a - 0.3, 0.0));
    to = static_cast<float>(std::min(a, 1.0));
  }
  // Nothing is filled at the very start, when both ends are 0.
  if (to > from) {
    kit::Fill(
        frame.draw,
        {{bar.min.x + bar.width() * from, bar.min.y}, {bar.min.x + bar.width() * to, bar.max.y}},
        kit::kGreen);
  }
  kit::Outline(frame.draw, bar, kit::kInk, 2 * stage.scale);
}

void Card(Frame& frame, const UpdateView& view) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Turn lean(frame.draw, stage.At(640, 340), -0.4f);
  kit::Paper(frame.draw, stage.Box(240, 200, 1040, 480), s, /*uneven_edge=*/true);
  kit::Tape(frame.draw, stage.At(640, 204), 110 * s, 26 * s, 2);
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 15 * s, stage.At(284, 240), kit::kInkSoft,
              fmt::format("VERSION {} · AUTOMATIC UPDATE", VnVersion()), 2 * s);
  const UpdateWording wording = WordingOf(view, menu.update_request.server_version);
  kit::Heading(frame.draw, 52 * s, stage.At(284, 264), kit::kInk, wording.heading, 2 * s, 712 * s);
  kit::Wrapped(frame.draw, kit::GetFonts()->plain, 20 * s, stage.At(284, 334),
               view.state == State::Failed ? kit::kInkRed : kit::kInkBody, wording.body, 712 * s);
  if (!OffersBack(view.state)) ProgressBar(frame, view);
}

// The home page turns into the main menu by itself when the game's own menu is up; page 13 would
// close the menu while the game still signs in.
void Leave(GameMenu& menu) { menu.page = Page::kLauncherHome; }

}  // namespace

// The result points into the text kept in the menu's state. The next call rewrites it, so a caller
// that needs it for longer has to copy it.
std::string_view UpdateNote(GameMenu& menu) {
  const update::Status& status = update::Get();
  const std::string_view version = VnVersion();
  // Made again in every frame, into a buffer that keeps its room.
  std::string& note = menu.State<UpdateNoteText>().text;
  note.clear();
  const auto out = std::back_inserter(note);
  // Loaded once, so that one value picks the case even if the background work changes it
  // meanwhile.
  switch (status.state.load()) {
    case State::Idle:
    case State::Checking:
      fmt::format_to(out, "CHECKING · {}", version);
      break;
    case State::Checked:
      // A failure label goes before the message. Without one, only the up-to-date message counts
      // as an answer; other messages read as not checked.
      if (const std::string_view cause = status.FailureLabel(); !cause.empty()) {
        fmt::format_to(out, "NOT CHECKED · {}", cause);
      } else {
        fmt::format_to(out, "{} · {}",
                       status.MessageIs(update::kUpToDate) ? "UP TO DATE" : "NOT CHECKED", version);
      }
      break;
    case State::Downloading: {
      // Both counters are copied first, so the total that is tested is also the one divided by.
      // The percentage is whole and rounded down: 1 of 3 gives 33.
      const uint64_t total = status.total, done = status.downloaded;
      if (total > 0) {
        fmt::format_to(out, "DOWNLOADING {}%", done * 100 / total);
      } else {
        note = "DOWNLOADING";
      }
      break;
    }
    case State::Ready:
    case State::Installing:
    case State::Installed:
      note = "READY: VERSION ";
      status.AppendVersion(note);
      break;
    case State::Failed:
      // Why, in the few words of the note.
      if (const std::string_view cause = status.FailureLabel(); !cause.empty()) {
        fmt::format_to(out, "FAILED · {} · A RETRIES", cause);
      } else {
        note = "FAILED · A RETRIES";
      }
      break;
  }
  return note;
}

void CheckForUpdate(GameMenu& menu, std::string_view cause) {
  // Stamped when the check starts, not when it is answered, so a check that fails also puts off
  // the next one of the six-hour schedule.
  menu.State<UpdateChecks>().checked_at = ImGui::GetTime();
  QOR_LOG_INFO("VN update: checking ({})", cause);
  update::CheckInBackground();
}

void CheckForUpdateWhenStale(GameMenu& menu) {
  // The check would find the download that did not install ready again, and the home page would
  // take the player back to it: after a failed install, only the player tries again.
  if (update::Get().InstallFailed()) return;
  if (ImGui::GetTime() - menu.State<UpdateChecks>().checked_at > kSixHours) {
    CheckForUpdate(menu, "six hours since the last one");
  }
}

// Only raises the pop-up and notes what it needs; no check starts here. The version stays in
// update_request, where the update page's wording finds it later. An empty version or server name
// is replaced in the log line alone.
void AskToUpdate(GameMenu& menu, std::string_view version, std::string_view server_name) {
  menu.popups.update = true;
  menu.update_request.server_version = version;
  menu.question_focus = 1;
  QOR_LOG_INFO("VN join: refused by the version gate: {} needs v{}, this is v{}: the update pop-up",
               server_name.empty() ? "the server" : server_name, version.empty() ? "?" : version,
               VnVersion());
}

// The words UpdatePage would show at this moment, without drawing it.
UpdateWording UpdatePageWording(const GameMenu& menu) {
  return WordingOf(ReadStatus(), menu.update_request.server_version);
}

void UpdatePage(Frame& frame) {
  GameMenu& menu = frame.menu;
  const Stage& stage = frame.stage;
  menu.NotePage("update");
  const State state = update::Get().state;
  if (state == State::Installed) RelaunchOnce(menu);
  // Called in each frame for as long as the state stays Ready, so it depends on the install moving
  // the state on.
  if (state == State::Ready) update::InstallInBackground();

  MenuBackdrop(frame);
  kit::Brand(frame.draw, stage.At(40, 28), stage.scale);
  // Read after the two calls above, so the page shows a state that they may have changed.
  const UpdateView view = ReadStatus();
  // After a good restart the program is quitting and needs no prompt. Only a failed one leaves the
  // player on the page.
  const bool relaunch_failed =
      view.state == State::Installed && menu.State<UpdateChecks>().relaunch_failed;
  if (OffersBack(view.state)) {
    Prompts(frame, stage.At(240, 648), {{kit::Button::A, "Try again"}, {kit::Button::B, "Back"}},
            18);
  } else if (relaunch_failed) {
    Prompts(frame, stage.At(240, 648), {{kit::Button::B, "Back"}}, 18);
  }
  Card(frame, view);
  if (kit::WatermarkOn()) {
    kit::Stamp(frame.draw, stage.At(1112, 665), stage.scale, -6, 1, /*filled=*/false);
  }

  // Under the same conditions as the prompts above, so a button works just when it is offered.
  // While a download or an install runs, neither A nor B does anything.
  if (OffersBack(view.state)) {
    if (frame.input.a) CheckForUpdate(menu, "Try again on the update page");
    if (frame.input.b) Leave(menu);
  } else if (relaunch_failed && frame.input.b) {
    Leave(menu);
  }
}

}  // namespace varnok::menu
