// Typing into the online pages' own text boxes. UI thread only, inside an ImGui frame.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace varnok::menu {

// The platform delivers characters only in the frames that ask for them.
inline void AskForTextInput() {
  ImGuiPlatformImeData& ime = ImGui::GetCurrentContext()->PlatformImeData;
  ime.WantTextInput = true;
  ime.WantVisible = true;
  ime.ViewportId = ImGui::GetMainViewport()->ID;
}

inline bool BackspacePressed() { return ImGui::IsKeyPressed(ImGuiKey_Backspace, /*repeat=*/true); }

inline bool EnterPressed() {
  return ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
         ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
}

// A caret that shows in the first part of each second.
inline bool CaretShows(double now, double share = 0.6) {
  return now - static_cast<long>(now) < share;
}

}  // namespace varnok::menu
