/*
 * Keeps a dialog registered with its drawer from construction until `Close` or destruction.
 */
#include "qor/ui/imgui_dialog.h"

#include <utility>

#include "qor/ui/imgui_drawer.h"

namespace qor::ui {

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}

void ImGuiDialog::Close() {
  if (!drawer_) return;
  // Nulled first, so neither a second `Close` nor the destructor removes it again.
  std::exchange(drawer_, nullptr)->RemoveDialog(this);
  OnClose();
}

}  // namespace qor::ui
