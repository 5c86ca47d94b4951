// One frame of the menu: the background work, then the input, the page and what lies over it.
#include "qor/logging/log.h"
#include "varnok/kit/decorations.h"
#include "varnok/kit/game_font/vn_font.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/core/hidden_input.h"
#include "varnok/menu/core/host_pads.h"
#include "varnok/menu/core/popups.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::menu {
namespace {

// After this long without the game's pad, a launcher page reads the controllers itself.
constexpr std::chrono::milliseconds kGamePadPatience(300);

constexpr ImGuiWindowFlags kWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Whether the keys for X, Y, Start and View are read.
bool HasShortcutKeys(Page page) {
  return IsLauncherPage(page) || page == Page::kMainMenu || page == Page::kBrowser ||
         page == Page::kSettings || page == Page::kPause;
}

void DrawPageAndPopup(Frame& frame, const PageInfo& page) {
  frame.card_top = page.card_top;
  // A pop-up that the page raises shows from the next frame on, out of reach of the same press.
  if (!frame.menu.popups.Any()) return page.draw(frame);
  {
    const HiddenInput hidden(frame);
    page.draw(frame);
  }
  DrawTopPopup(frame);
}

}  // namespace

void GameMenu::OnDraw(ImGuiIO& io) {
  // What the graphics panel over the menu takes reaches nothing beneath it.
  const bool under_panel = GraphicsPanelCovers(io.MousePos.x, io.MousePos.y);
  const IdleIo beneath_panel(
      io, {.keys = GraphicsPanelTakesKeys(), .mouse = under_panel, .pointer = under_panel});
  const Page page_before = page;
  const bool was_open = open;
  ShowWhatWasAsked();
  RunBackgroundWork(io);
  if (open) {
    DropStaleInput();
    RunWorkWhileOpen();
    ReadHostPads();
    Input pressed = GatherInput(io);
    if (pressed.start && StartClosesMenu()) {
      ClosePause("Start");
    } else {
      if (!OnLauncherPage()) pressed.a |= pressed.start;
      DrawWindow(io, pressed);
    }
  }
  if (!open) input_reset_done_ = false;
  // A capture that outlived its page would overwrite the binding with the next key.
  if (!open || page != page_before) input.capture_flag.clear();
  WatchClosingKeys(was_open);
}

// A button that the menu took stays withheld from the game until it is let go, whichever thread
// closes the menu first; a key reaches the game by its own way, which this holds back as long.
void GameMenu::WatchClosingKeys(bool was_open) {
  const bool closed_now = was_open && !open;
  if (!closed_now && closing_keys_.empty()) return;
  for (const qor::ui::KeyInfo& key : qor::ui::KeyTable()) {
    if (key.kind == qor::ui::KeyKind::kMouseButton) continue;
    if (closed_now && ImGui::IsKeyPressed(key.imgui_key, /*repeat=*/false))
      closing_keys_.Set(key.key);
    if (!ImGui::IsKeyDown(key.imgui_key)) closing_keys_.Set(key.key, false);
  }
  closing_keys_held_ = !closing_keys_.empty();
}

void GameMenu::RunBackgroundWork(const ImGuiIO& io) {
  if (!open && ImGui::IsKeyPressed(ImGuiKey_Escape, false) && !comms::TypingOrJustClosed()) {
    NoteEscapePress();
  }
  const DriverStage stage = game->MenuDriverStage();
  WatchNameCheck(*this);
  UpdateSignInPermission(*this);
  UpdateWalk(*this, stage, io.DeltaTime);
  WatchHdPicker(*this);
  if (TakeHdImportDone(*this)) SetCvar("prismark_hd_textures", "true");
  WatchRenderer(*this, io.DeltaTime);
  if (game->SystemFrameCap() != frame_cap_seen_) ApplyFrameRate();
  if (!open) {
    PlayScripts(*this);
    ReopenPause(*this);
  }
  FollowDriver(*this, stage);

  if (stage <= kStageSignIn) {
    // The game's title screens show through, and a click passes them.
    if (page == Page::kMainMenu) open = false;
    if (!open && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) game->PressStartForPlayer();
  }
  if (std::exchange(send_game_settings_, false)) SendGameSettings(*this);
  UpdateMenuMusic(*this, stage);
  CheckSideChange(*this, stage);
}

void GameMenu::RunWorkWhileOpen() {
  AutoJoinOnce(*this);
  PrivateMatchTick(*this);
  TickRejoinTick(*this);
  OwnBackendLeaveTick(*this);
  if (page == Page::kLauncherHome) HostLanAtStartTick(*this);
  FinishQuickJoin(*this);
  PlayScripts(*this);
}

// What was pressed while the menu was closed, or to open it, is not meant for the page.
void GameMenu::DropStaleInput() {
  if (std::exchange(input_reset_done_, true)) return;
  std::lock_guard lock(pad_mutex);
  pending.Clear();
}

void GameMenu::ReadHostPads() {
  bool own_reading = launcher.mode;
  if (OnLauncherPage()) {
    {
      std::lock_guard lock(pad_mutex);
      own_reading |= qor::Clock::now() - pending.game_pad_at > kGamePadPatience;
    }
    if (std::exchange(host_pad_active_, own_reading) != own_reading) {
      QOR_LOG_INFO("VN launcher: the controller read by {}",
                   own_reading ? "the launcher (the game is not reading it)" : "the game");
    }
  }
  if (!own_reading) return;
  if (const auto pad = State<HostPads>().Read(ImGui::GetTime())) {
    Pad(pad->buttons, pad->x, pad->y, /*from_game=*/false);
  }
}

Input GameMenu::GatherInput(const ImGuiIO& io) {
  PendingInput taken;
  {
    std::lock_guard lock(pad_mutex);
    taken = pending;
    pending.Clear();
  }
  const auto takes_text = CurrentPage().takes_text;
  const bool typing =
      popups.password || !input.capture_flag.empty() || (takes_text && takes_text(*this));
  // The server browser's Direct connect tab always takes the letters, Q and E among them.
  const bool tab_keys = page == Page::kBrowser;
  return input.Read(
      taken, {.typing = typing, .shortcuts = HasShortcutKeys(page), .tab_keys = tab_keys}, io);
}

bool GameMenu::StartClosesMenu() const {
  switch (page) {
    case Page::kPause:
    case Page::kScoreboard:
      return true;
    case Page::kAchievements:
      return from_pause.achievements;
    case Page::kLeaderboards:
      return from_pause.leaderboards;
    case Page::kControls:
      return from_pause.controls;
    case Page::kBrowser:
      return from_pause.browser;
    case Page::kSettings:
      return from_pause.settings;
    default:
      return false;
  }
}

const PageInfo& GameMenu::CurrentPage() const {
  const auto number = static_cast<size_t>(page.load());
  return pages[number < pages.size() ? number : static_cast<size_t>(Page::kMainMenu)];
}

void GameMenu::DrawWindow(ImGuiIO& io, const Input& pressed) {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##vn_menu", nullptr, kWindowFlags);

  Frame frame{*this,           ImGui::GetWindowDrawList(), io, Stage(io.DisplaySize), pressed,
              ImGui::GetTime()};
  // A page that opens another within its frame has drawn the frame: the stamp is its page's.
  const PageInfo& drawn = CurrentPage();
  DrawPageAndPopup(frame, drawn);
  if (open && drawn.stamped && !frame.stamped && kit::WatermarkOn()) {
    const float s = frame.stage.scale;
    kit::Stamp(frame.draw, {io.DisplaySize.x - 166 * s, 66 * s}, s, /*degrees=*/5,
               /*size_factor=*/1, /*filled=*/true);
  }
  VnFontDebug(frame.draw);

  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

}  // namespace varnok::menu
