#pragma once

struct ImGuiIO;

namespace qor::ui {

class ImGuiDrawer;

// Something that draws with Dear ImGui in every frame for as long as it lives, after the dialogs
// made before it. UI thread only. Dialogs may be made, closed and destroyed inside a frame.
class ImGuiDialog {
 public:
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;
  virtual ~ImGuiDialog();

  // False when the dialog changes only on input, which lets an idle window stop painting.
  virtual bool NeedsContinuousPaint() const { return true; }

  // Ends the drawing for good.
  void Close();

 protected:
  // Registers the dialog with `drawer`, which may be null and may be destroyed first.
  explicit ImGuiDialog(ImGuiDrawer* drawer);

  // Null once the dialog is closed or the drawer is gone.
  ImGuiDrawer* imgui_drawer() const { return drawer_; }

  // Inside the first frame, before `OnDraw`.
  virtual void OnShow() {}
  // From `Close`.
  virtual void OnClose() {}
  virtual void OnDraw(ImGuiIO& io) = 0;

 private:
  friend class ImGuiDrawer;

  ImGuiDrawer* drawer_;
  bool shown_ = false;
};

}  // namespace qor::ui
