#include "qor/ui/imgui_input.h"

#include <SDL3/SDL_clipboard.h>
#include <imgui.h>
#include <imgui_internal.h>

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

}  // namespace

ImGuiInput::ImGuiInput(Window* window) : window_(window) {
  if (window_) ConnectClipboard();
}

void ImGuiInput::SetEnabled(bool enabled) {
  enabled_ = enabled;
  settling_frames_ = kSettlingFrames;
  if (enabled_) return;
  held_ = {};
  ImGuiIO& io = ImGui::GetIO();
  io.ClearEventsQueue();
  io.ClearInputKeys();
  io.ClearInputMouse();
  if (window_) window_->SetTextInput(false);
}

void ImGuiInput::StartFrame() {
  // A captured mouse points at nothing, so no overlay can come between a click and the game.
  if (!IsPointerFree()) ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
}

bool ImGuiInput::FinishFrame() {
  const ImGuiContext& imgui = *ImGui::GetCurrentContext();
  const bool typing = imgui.PlatformImeData.WantTextInput || imgui.PlatformImeData.WantVisible;
  if (window_) window_->SetTextInput(enabled_ && typing);
  if (!imgui.InputEventsQueue.empty()) settling_frames_ = kSettlingFrames;
  if (settling_frames_ > 0) --settling_frames_;
  return settling_frames_ > 0 || typing || !held_.empty();
}

void ImGuiInput::OnKeyDown(KeyEvent& event) {
  if (!enabled_) return;
  // ImGui makes its own repeats.
  if (!event.repeat) FeedKey(event.key, true);
  // Function keys type nothing, so their binds work during text input too.
  const bool is_function_key = event.key >= VirtualKey::kF1 && event.key <= VirtualKey::kF12;
  event.handled = ImGui::GetIO().WantTextInput && !is_function_key;
}

void ImGuiInput::OnKeyUp(KeyEvent& event) {
  if (enabled_) FeedKey(event.key, false);
}

void ImGuiInput::OnKeyChar(KeyEvent& event) {
  if (!enabled_) return;
  ImGui::GetIO().AddInputCharacter(event.character);
  NoteInput();
}

void ImGuiInput::OnMouseDown(MouseEvent& event) {
  if (!enabled_) return;
  FeedButton(event, true);
  event.handled = IsPointerFree() && ImGui::GetIO().WantCaptureMouse;
}

void ImGuiInput::OnMouseMove(MouseEvent& event) {
  if (!enabled_ || !IsPointerFree()) return;
  ImGui::GetIO().AddMousePosEvent(event.x, event.y);
  NoteInput();
}

void ImGuiInput::OnMouseUp(MouseEvent& event) {
  if (enabled_) FeedButton(event, false);
}

void ImGuiInput::OnMouseWheel(MouseEvent& event) {
  if (!enabled_) return;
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
  NoteInput();
}

void ImGuiInput::FeedButton(const MouseEvent& event, bool down) {
  const KeyInfo* info = FindKey(event.button);
  if (!info || info->kind != KeyKind::kMouseButton) return;
  held_.Set(event.button, down);
  ImGuiIO& io = ImGui::GetIO();
  if (IsPointerFree()) io.AddMousePosEvent(event.x, event.y);
  io.AddMouseButtonEvent(info->imgui_key - ImGuiKey_MouseLeft, down);
  NoteInput();
}

void ImGuiInput::NoteInput() {
  settling_frames_ = kSettlingFrames;
  if (window_) window_->RequestPaintAtNextRefresh();
}

}  // namespace qor::ui
