#pragma once

#include <string>

#include "qor/ui/key_names.h"
#include "qor/ui/window_listener.h"

namespace qor::ui {

class Window;

// The platform half of `ImGuiDrawer`: keys, text, mouse and clipboard for the current ImGui
// context.
class ImGuiInput final : public WindowInputListener {
 public:
  // Without a window ImGui keeps a clipboard of its own.
  explicit ImGuiInput(Window* window);

  // While disabled no frames run, so nothing is queued for one.
  void SetEnabled(bool enabled);
  void StartFrame();
  // Follows the frame's wish for text input. True while recent input needs further frames.
  bool FinishFrame();

  void OnKeyDown(KeyEvent& event) override;
  void OnKeyUp(KeyEvent& event) override;
  void OnKeyChar(KeyEvent& event) override;
  void OnMouseDown(MouseEvent& event) override;
  void OnMouseMove(MouseEvent& event) override;
  void OnMouseUp(MouseEvent& event) override;
  void OnMouseWheel(MouseEvent& event) override;

 private:
  void ConnectClipboard();
  bool IsPointerFree() const;
  void FeedKey(VirtualKey key, bool down);
  void FeedButton(const MouseEvent& event, bool down);
  void NoteInput();

  Window* const window_;
  bool enabled_ = false;
  KeySet held_;
  int settling_frames_ = 0;
  // ImGui reads the text after the call that fetched it has returned.
  std::string clipboard_;
};

}  // namespace qor::ui
