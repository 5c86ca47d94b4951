#include "qor/ui/imgui_input.h"

#include <SDL3/SDL_clipboard.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "qor/ui/window.h"

namespace qor::ui {
namespace {

// ImGui lays a window out in one frame and shows it in the next.
constexpr int kSettlingFrames = 3;

struct Modifier {
  ImGuiKey imgui_key;
  VirtualKey left;
  VirtualKey right;
};
constexpr Modifier kModifiers[] = {
    {ImGuiMod_Ctrl, VirtualKey::kLeftControl, VirtualKey::kRightControl},
    {ImGuiMod_Shift, VirtualKey::kLeftShift, VirtualKey::kRightShift},
    {ImGuiMod_Alt, VirtualKey::kLeftAlt, VirtualKey::kRightAlt},
    {ImGuiMod_Super, VirtualKey::kLeftSuper, VirtualKey::kRightSuper},
};

ImGuiInput* InputOf(ImGuiContext& imgui) {
  return static_cast<ImGuiInput*>(imgui.IO.BackendPlatformUserData);
}

}  // namespace

void SetTextOpeningKeys(std::span<const ImGuiKey> keys) {
  ImGuiInput* input = InputOf(*ImGui::GetCurrentContext());
  if (input && !std::ranges::equal(input->text_openers_, keys))
    input->text_openers_.assign(keys.begin(), keys.end());
}

ImGuiInput::ImGuiInput(Window* window) : window_(window), imgui_(ImGui::GetCurrentContext()) {
  imgui_->IO.BackendPlatformUserData = this;
  if (window_) ConnectClipboard();
}

ImGuiInput::~ImGuiInput() { imgui_->IO.BackendPlatformUserData = nullptr; }

void ImGuiInput::SetEnabled(bool enabled) {
  enabled_ = enabled;
  settling_frames_ = kSettlingFrames;
  if (enabled_) return;
  held_ = {};
  arrivals_.clear();
  typing_key_.reset();
  opening_press_.reset();
  ImGuiIO& io = ImGui::GetIO();
  io.ClearEventsQueue();
  io.ClearInputKeys();
  io.ClearInputMouse();
  SwitchTextInput(false);
}

void ImGuiInput::StartFrame() {
  FeedTypingKey();
  // A captured mouse points at nothing, so no overlay can come between a click and the game.
  if (!IsPointerFree()) ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
}

bool ImGuiInput::FinishFrame() {
  const ImGuiContext& imgui = *ImGui::GetCurrentContext();
  if (IsOpeningPressSeen()) opening_press_.reset();
  const bool typing = imgui.PlatformImeData.WantTextInput || imgui.PlatformImeData.WantVisible ||
                      opening_press_.has_value();
  SwitchTextInput(enabled_ && typing);
  if (!imgui.InputEventsQueue.empty()) settling_frames_ = kSettlingFrames;
  if (settling_frames_ > 0) --settling_frames_;
  return settling_frames_ > 0 || typing || !held_.empty();
}

void ImGuiInput::OnKeyDown(KeyEvent& event) {
  if (!enabled_) return;
  drop_next_character_ = false;
  FeedTypingKey();
  // ImGui makes its own repeats.
  if (!event.repeat) MayType(event.key) ? HoldTypingKey(event.key) : FeedKey(event.key, true);
  // Function keys type nothing, so their binds work during text input too.
  const bool is_function_key = event.key >= VirtualKey::kF1 && event.key <= VirtualKey::kF12;
  event.handled = ImGui::GetIO().WantTextInput && !is_function_key;
}

void ImGuiInput::OnKeyUp(KeyEvent& event) {
  drop_next_character_ = false;
  if (!enabled_) return;
  FeedTypingKey();
  FeedKey(event.key, false);
}

void ImGuiInput::OnKeyChar(KeyEvent& event) {
  if (!enabled_ || std::exchange(drop_next_character_, false)) return;
  // The key's character stands for its press.
  typing_key_.reset();
  ImGui::GetIO().AddInputCharacter(event.character);
  NoteInput();
}

void ImGuiInput::OnMouseDown(MouseEvent& event) {
  drop_next_character_ = false;
  if (!enabled_) return;
  FeedTypingKey();
  FeedButton(event, true);
  event.handled = IsPointerFree() && ImGui::GetIO().WantCaptureMouse;
}

void ImGuiInput::OnMouseMove(MouseEvent& event) {
  if (!enabled_ || !IsPointerFree()) return;
  FeedTypingKey();
  ImGui::GetIO().AddMousePosEvent(event.x, event.y);
  NoteInput();
}

void ImGuiInput::OnMouseUp(MouseEvent& event) {
  if (!enabled_) return;
  FeedTypingKey();
  FeedButton(event, false);
}

void ImGuiInput::OnMouseWheel(MouseEvent& event) {
  if (!enabled_) return;
  FeedTypingKey();
  ImGui::GetIO().AddMouseWheelEvent(0, static_cast<float>(event.wheel) / MouseEvent::kWheelNotch);
  event.handled = IsPointerFree() && ImGui::GetIO().WantCaptureMouse;
  NoteInput();
}

void ImGuiInput::ConnectClipboard() {
  ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
  platform.Platform_ClipboardUserData = &clipboard_;
  platform.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
    SDL_SetClipboardText(text);
  };
  platform.Platform_GetClipboardTextFn = [](ImGuiContext* imgui) {
    auto& kept = *static_cast<std::string*>(imgui->PlatformIO.Platform_ClipboardUserData);
    char* text = SDL_GetClipboardText();
    kept = text;
    SDL_free(text);
    return kept.c_str();
  };
}

bool ImGuiInput::IsPointerFree() const { return !window_ || !window_->IsMouseCaptured(); }

void ImGuiInput::FeedKey(VirtualKey key, bool down) {
  const KeyInfo* info = FindKey(key);
  if (!info || info->kind == KeyKind::kMouseButton) return;
  held_.Set(key, down);
  ImGuiIO& io = ImGui::GetIO();
  for (const Modifier& modifier : kModifiers) {
    io.AddKeyEvent(modifier.imgui_key, held_.Has(modifier.left) || held_.Has(modifier.right));
  }
  io.AddKeyEvent(info->imgui_key, down);
  if (down) NoteOpeningPress(info->imgui_key);
  NoteInput();
}

bool ImGuiInput::MayType(VirtualKey key) const {
  const KeyInfo* info = FindKey(key);
  if (!text_input_ || !info ||
      std::ranges::find(text_openers_, info->imgui_key) != text_openers_.end())
    return false;
  // With these held a key is a shortcut, which ImGui's text fields take as a key and not as text.
  for (const Modifier& modifier : kModifiers) {
    if (modifier.imgui_key != ImGuiMod_Shift &&
        (held_.Has(modifier.left) || held_.Has(modifier.right)))
      return false;
  }
  return imgui_->KeysMayBeCharInput.TestBit(info->imgui_key);
}

void ImGuiInput::HoldTypingKey(VirtualKey key) {
  typing_key_ = key;
  NoteInput();
}

void ImGuiInput::FeedTypingKey() {
  if (const std::optional<VirtualKey> key = std::exchange(typing_key_, std::nullopt))
    FeedKey(*key, true);
}

void ImGuiInput::FeedButton(const MouseEvent& event, bool down) {
  const KeyInfo* info = FindKey(event.button);
  if (!info || info->kind != KeyKind::kMouseButton) return;
  held_.Set(event.button, down);
  ImGuiIO& io = ImGui::GetIO();
  if (IsPointerFree()) io.AddMousePosEvent(event.x, event.y);
  io.AddMouseButtonEvent(info->imgui_key - ImGuiKey_MouseLeft, down);
  if (down) NoteOpeningPress(info->imgui_key);
  NoteInput();
}

void ImGuiInput::NoteOpeningPress(ImGuiKey key) {
  if (!window_ || std::ranges::find(text_openers_, key) == text_openers_.end()) return;
  // SDL types a press's own character only while text input is on already; that character is not
  // the line's. A second press before a frame has seen the first types into the line, though.
  drop_next_character_ = text_input_ && !opening_press_;
  // The press was the last event queued.
  opening_press_ = imgui_->InputEventsNextEventId - 1;
  // SDL gives characters to the keys that it reads from now on, which it may do before the next
  // frame: waiting for that frame to ask would lose what is typed meanwhile.
  SwitchTextInput(true);
}

bool ImGuiInput::IsOpeningPressSeen() const {
  return opening_press_ &&
         std::ranges::none_of(imgui_->InputEventsQueue, [&](const ImGuiInputEvent& event) {
           return event.EventId == *opening_press_;
         });
}

void ImGuiInput::SwitchTextInput(bool on) {
  text_input_ = on;
  if (window_) window_->SetTextInput(on);
}

std::optional<Clock::time_point> ImGuiInput::QueuedInputCameAt() {
  const ImVector<ImGuiInputEvent>& queue = imgui_->InputEventsQueue;
  const uint32_t next = queue.empty() ? imgui_->InputEventsNextEventId : queue.front().EventId;
  while (!arrivals_.empty() && arrivals_.front().first < next) arrivals_.pop_front();
  if (arrivals_.empty()) return std::nullopt;
  return arrivals_.front().second;
}

// ImGui drops an event that changes nothing, and then makes no new one.
void ImGuiInput::NoteInput() {
  const uint32_t last = imgui_->InputEventsNextEventId - 1;
  if (!imgui_->InputEventsQueue.empty() && (arrivals_.empty() || arrivals_.back().first != last))
    arrivals_.emplace_back(last, Clock::now());
  settling_frames_ = kSettlingFrames;
  if (window_) window_->RequestPaintAtNextRefresh();
}

}  // namespace qor::ui
