#include "varnok/overlay/graphics_panel/graphics_panel.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "qor/base/file.h"
#include "qor/base/string_buffer.h"
#include "qor/cvar/registry.h"
#include "qor/input/gamepad_state.h"
#include "qor/input/key_map.h"
#include "qor/logging/log.h"
#include "qor/ui/imgui_drawer.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/menu/api/ports.h"
#include "varnok/overlay/chat/chat_input.h"
#include "varnok/overlay/graphics_panel/row_list.h"

QOR_DEFINE_DOUBLE(vn_f8_opacity, 0.88, "VARNOK",
                  "The graphics panel's (F8) background opacity, 0.3 to 1");
QOR_DEFINE_BOOL(vn_f8_compact, false, "VARNOK",
                "The graphics panel (F8) shows only the frame rate and its keys");

namespace varnok {
namespace panel {
namespace {

using namespace qor::input;
using kit::Rect;

constexpr uint16_t kBothSticks = kButtonLeftStick | kButtonRightStick;
// The panel is off the screen for all but the last of them.
constexpr int kFramesBeforeCapture = 3;
constexpr double kStatusSeconds = 4;
constexpr float kLeastOpacity = 0.3f;
constexpr float kMargin = 16, kPadding = 12, kPanelWidth = 380;
constexpr float kListBottom = Canvas::kHeight - 112;

float Opacity() {
  return static_cast<float>(qor::cvar::Bounded(FLAGS_vn_f8_opacity.Get(), kLeastOpacity, 1));
}
ImU32 BackgroundColour() { return Rgb(kBackground, 225 * Opacity()); }

// Its text lies in the buffer that it was given.
struct FrameStats {
  explicit FrameStats(qor::string::StringBuffer& buffer)
      : count(RecentFrameTimes(times.data(), times.size())) {
    double fps = 0, milliseconds = 0;
    FrameRateNow(fps, milliseconds);
    worst = std::ranges::max(times);
    buffer.Reset();
    buffer.AppendFormat("{:.0f} FPS · {:.1f} ms · worst {:.1f}", fps, milliseconds, worst);
    text = buffer.view();
  }

  std::array<float, 240> times{};
  int count;
  float worst;
  std::string_view text;
};

void DrawGraph(const Canvas& canvas, const Rect& box, const FrameStats& stats) {
  const float scale = std::max(1.1f * stats.worst, 33.4f);
  const auto height_of = [&](float milliseconds) {
    return box.max.y - box.height() * milliseconds / scale;
  };
  const auto point = [&](int i) {
    return ImVec2(box.min.x + i * box.width() / (stats.count - 1), height_of(stats.times[i]));
  };
  canvas.Fill(box, Rgb(kText, 15));
  canvas.Rule(box.min.x, box.max.x, height_of(16.7f), Rgb(kText, 50));
  for (int i = 1; i < stats.count; ++i)
    canvas.Line(point(i - 1), point(i), Rgb(kBrightGreen), 1.5f);
}

void OpacitySlider(const Canvas& canvas, ImVec2 position, float right,
                   qor::string::StringBuffer& buffer) {
  buffer.Reset();
  buffer.AppendFormat("Opacity {:.0f}%", 100 * Opacity());
  canvas.Text(position, 13, kDim, buffer.view());
  const float left = position.x + 96, middle = position.y + 9;
  const float knob = std::lerp(left, right, (Opacity() - kLeastOpacity) / (1 - kLeastOpacity));
  canvas.Fill({{left, middle - 1}, {right, middle + 1}}, Rgb(kText, 60));
  canvas.Fill({{knob - 3, middle - 7}, {knob + 3, middle + 7}}, Rgb(kGold));
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      canvas.Hovered({{left, middle - 9}, {right, middle + 9}})) {
    const double opacity =
        std::lerp(kLeastOpacity, 1.0f, (canvas.Mouse().x - left) / (right - left));
    FLAGS_vn_f8_opacity.Set(std::round(opacity * 100) / 100);
  }
}

class Panel final : public qor::ui::ImGuiDialog, private GraphicsPanelPort {
 public:
  explicit Panel(qor::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {
    ConnectGraphicsPanel(this);
    live_ = true;
  }
  ~Panel() override {
    ConnectGraphicsPanel(nullptr);
    live_ = false;
  }

  static bool live() { return live_; }

 private:
  // These two are called on the game's threads. Until the key that closed the panel is let go, the
  // game's pad stays held back, or the game would take the keyboard's B as its own.
  bool IsOpen() const override { return open_ || closing_key_held_; }
  void Pad(uint16_t buttons) override { pad_pressed_ |= buttons & ~pad_held_.exchange(buttons); }

  // The full panel has the keyboard; the compact box only its keys, which nothing beneath reads.
  bool TakesKeys() const override { return taken_.keys; }
  bool Covers(float x, float y) const override {
    const Rect& box = taken_.pointer;
    return x >= box.min.x && x < box.max.x && y >= box.min.y && y < box.max.y;
  }

  void OnDraw(ImGuiIO& io) override {
    taken_ = {};
    // Nor does the menu beneath take it as its own back, or repeat it.
    if (closing_key_held_) taken_.keys = closing_key_held_ = BackKeyDown();
    const uint16_t pressed = pad_pressed_.exchange(0);
    // A player's two thumbs seldom click within one frame.
    const bool sticks =
        (pressed & kBothSticks) && ((pressed | pad_held_) & kBothSticks) == kBothSticks;
    if ((ImGui::IsKeyPressed(ImGuiKey_F8, /*repeat=*/false) || sticks) && !LauncherShowing())
      SetOpen(!open_);
    if (capture_frames_ > 0 && --capture_frames_ == 0) CaptureNow();
    if (!open_ || LauncherShowing() || capture_frames_ > 0) return;

    ImGui::IsKeyDown(ImGuiKey_F7) || (pad_held_ & kButtonLeftShoulder) ? trial_.StartCompare()
                                                                       : trial_.EndCompare();
    if (ImGui::IsKeyPressed(ImGuiKey_F6, /*repeat=*/false) || (pressed & kButtonRightShoulder))
      RequestCapture();
    const Canvas canvas(io.DisplaySize);
    if (FLAGS_vn_f8_compact.Get()) return CompactBox(canvas);
    FullPanel(canvas, pressed | (KeyboardA() ? kButtonA : 0));
    CloseOnBack(pressed);
  }

  // As its hint says, the keyboard's A changes the row as the pad's does: Enter, as in the menus,
  // or the key bound to A; a key that is bound to B as well closes the panel instead.
  bool KeyboardA() {
    const bool pressed = ImGui::IsKeyPressed(ImGuiKey_Enter, /*repeat=*/false) ||
                         ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, /*repeat=*/false) ||
                         keyboard_a_.Pressed();
    return pressed && !keyboard_b_.Pressed();
  }

  // As its hint says: B on the pad, and on the keyboard the key bound to B, or Escape.
  void CloseOnBack(uint16_t pressed) {
    const bool by_key =
        ImGui::IsKeyPressed(ImGuiKey_Escape, /*repeat=*/false) || keyboard_b_.Pressed();
    if (!by_key && !(pressed & kButtonB)) return;
    SetOpen(false);
    closing_key_held_ = by_key;
  }

  bool BackKeyDown() { return ImGui::IsKeyDown(ImGuiKey_Escape) || keyboard_b_.Held(); }

  void SetOpen(bool open) {
    open_ = open;
    QOR_LOG_INFO("VN graphics panel: {}", open ? "open" : "closed");
    if (!open) trial_.EndCompare();
  }

  void CompactBox(const Canvas& canvas) {
    const FrameStats stats(stats_text_);
    const char* title =
        trial_.comparing() ? "SAVED SETTINGS (F7 / LB)" : "F8 PANEL · HOLD F7 TO COMPARE";
    const float width =
        std::max(canvas.TextWidth(14, stats.text), canvas.TextWidth(12, title)) + 2 * kPadding;
    const Rect box = Rect::Sized({canvas.width() - kMargin - width, kMargin}, {width, 50});
    taken_.pointer = canvas.OnScreen(box);
    canvas.Fill(box, BackgroundColour());
    canvas.Text(box.min + ImVec2(kPadding, 6), 14, kText, stats.text);
    canvas.Text(box.min + ImVec2(kPadding, 28), 12, trial_.comparing() ? kBrightGreen : kDim,
                title);
    if (canvas.Clicked(box)) FLAGS_vn_f8_compact.Set(false);
  }

  void FullPanel(const Canvas& canvas, uint16_t pressed) {
    const Rect frame{{canvas.width() - kMargin - kPanelWidth, kMargin},
                     {canvas.width() - kMargin, Canvas::kHeight - kMargin}};
    const float left = frame.min.x + kPadding, right = frame.max.x - kPadding;
    const FrameStats stats(stats_text_);
    taken_ = {.keys = true, .pointer = canvas.OnScreen(frame)};
    canvas.Fill(frame, BackgroundColour());
    canvas.Outline(frame, Rgb(kGold, 102));
    canvas.Fill({frame.min, {frame.max.x, 56}}, Rgb(kGreen, 90));
    canvas.Text({left, 22}, 20, kBright, "GRAPHICS (F8)", kit::GetFonts()->bold);
    canvas.TextEndingAt({right, 28}, 13, kText, stats.text);
    DrawGraph(canvas, {{left, 64}, {right, 104}}, stats);

    const float list_top = Notice(canvas, {left, 110}) ? 128 : 110;
    rows_.Frame(canvas, {{frame.min.x, list_top}, {frame.max.x, kListBottom}}, pressed, trial_);

    canvas.Rule(left, right, kListBottom + 2, Rgb(kGold, 64));
    Buttons(canvas, {left, kListBottom + 8});
    OpacitySlider(canvas, {left, kListBottom + 40}, right, opacity_text_);
    constexpr char kHints[] =
        "A or click: change · F7 / LB held: compare · F6 / RB: capture · F8 / B: close";
    // The system's fonts are wider than the line was laid out for.
    canvas.Text({left, kListBottom + 64},
                12 * std::min(1.0f, (right - left) / canvas.TextWidth(12, kHints)), kDim, kHints);
    if (ImGui::GetTime() - status_time_ < kStatusSeconds)
      canvas.Text({left, kListBottom + 80}, 12, kBrightGreen, status_);
  }

  // False when there is nothing to say.
  bool Notice(const Canvas& canvas, ImVec2 position) const {
    const size_t changes = trial_.changes();
    if (trial_.comparing()) {
      canvas.Text(position, 12, kBrightGreen,
                  "Showing your saved settings while F7 or LB is held.");
    } else if (changes > 0) {
      notice_text_.Reset();
      notice_text_.AppendFormat("{}{} not saved: Save keeps them, Reset puts yours back.", changes,
                                changes == 1 ? " change" : " changes");
      canvas.Text(position, 12, kAmber, notice_text_.view());
    }
    return trial_.comparing() || changes > 0;
  }

  void Buttons(const Canvas& canvas, ImVec2 corner) {
    struct Button {
      const char* label;
      void (Panel::*action)();
      bool ends_trial = false;
    };
    static constexpr Button kButtons[] = {{"Reset", &Panel::Reset, true},
                                          {"Save", &Panel::Save, true},
                                          {"Copy", &Panel::Copy},
                                          {"Capture", &Panel::RequestCapture},
                                          {"Compact", &Panel::Compact}};
    for (const Button& button : kButtons) {
      const Rect box = Rect::Sized(corner, {canvas.TextWidth(14, button.label) + 16, 26});
      const bool offered = button.ends_trial && trial_.changes() > 0;
      canvas.Fill(box, canvas.Hovered(box) ? Rgb(kGreen, 200)
                       : offered           ? Rgb(kGreen, 120)
                                           : Rgb(0x302E26, 230));
      canvas.Text(corner + ImVec2(8, 3), 14, kBright, button.label);
      if (canvas.Clicked(box)) (this->*button.action)();
      corner.x = box.max.x + 6;
    }
  }

  void Reset() {
    trial_.Reset();
    SetStatus("Your saved settings are back.");
  }

  void Save() {
    const size_t changes = trial_.changes();
    SetStatus(trial_.Save() ? fmt::format("{} changes saved as your settings.", changes)
                            : "The settings could not be saved.");
  }

  void Copy() {
    ImGui::SetClipboardText(trial_.SettingsText().c_str());
    SetStatus("The settings are on the clipboard.");
  }

  void RequestCapture() { capture_frames_ = kFramesBeforeCapture; }
  void Compact() { FLAGS_vn_f8_compact.Set(true); }

  void CaptureNow() {
    const std::filesystem::path folder = MenuUserDir() / "captures";
    const std::string name =
        fmt::format("graphics-{:%Y%m%d-%H%M%S}", fmt::localtime(std::time(nullptr)));
    qor::CreateFolders(folder);
    if (!qor::WriteFileAtomic(folder / (name + ".txt"), trial_.SettingsText())) {
      QOR_LOG_WARN("VN graphics panel: the capture could not be written to {}", folder.native());
      return SetStatus("The capture could not be saved.");
    }
    QOR_LOG_INFO("VN graphics panel: capture {} ({})", (folder / (name + ".png")).native(),
                 "settings only");
    SetStatus("Settings saved to " + name + ".txt");
  }

  void SetStatus(std::string status) {
    status_ = std::move(status);
    status_time_ = ImGui::GetTime();
  }

  // What the panel drew over in its last frame, in window pixels.
  struct Taken {
    bool keys = false;
    Rect pointer;
  };

  static inline bool live_ = false;
  std::atomic<bool> open_ = false;
  std::atomic<bool> closing_key_held_ = false;
  BoundKeys keyboard_a_{FLAGS_keybind_a};
  BoundKeys keyboard_b_{FLAGS_keybind_b};
  Taken taken_;
  // Presses gather until a frame takes them.
  std::atomic<uint16_t> pad_pressed_ = 0;
  std::atomic<uint16_t> pad_held_ = 0;
  Trial trial_;
  RowList rows_;
  int capture_frames_ = 0;
  // The texts that change from frame to frame are made in these, which keep their memory.
  qor::string::StringBuffer stats_text_{64};
  qor::string::StringBuffer opacity_text_{32};
  mutable qor::string::StringBuffer notice_text_{96};
  std::string status_;
  double status_time_ = 0;
};

}  // namespace
}  // namespace panel

void CreateGraphicsPanel(qor::ui::ImGuiDrawer* drawer) {
  // The one panel lives as long as its drawer.
  if (!panel::Panel::live()) drawer->EmplaceDialog<panel::Panel>();
  // The runtime's achievements key would be one of the panel's.
  qor::cvar::SetFlagByName("bind_achievements", "");
}

}  // namespace varnok
